#include "templates/cvencida/cupon_plan_pago.hpp"

#include <string>
#include <string_view>
#include <utility>

#include "base/unicode.hpp"
#include "templates/common/data_view.hpp"
#include "templates/common/dates.hpp"
#include "templates/cvencida/cartera_fields.hpp"
#include "templates/cvencida/cartera_shapes.hpp"

namespace cvencida {
namespace {

constexpr int64_t kValueCol = 30;
constexpr int64_t kAmountCol = 104;

std::string RemoveAll(std::string text, std::string_view piece) {
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at)) {
    text.erase(at, piece.size());
  }
  return text;
}

// "Total Abono ($) 12.345": the payment's figure without the symbol, which the
// parentheses already show.
std::string PaymentLine(const Money& money, const std::string& payment) {
  const std::string figure = money.symbol.empty() ? payment : RemoveAll(payment, money.symbol);
  return "Total Abono (" + money.symbol + ") " + std::string(base::TrimSpace(figure));
}

}  // namespace

templates::Blocks CuponPlanPagoBlocks(const json::Value& data_object,
                                      const printer::PrinterConfig& config) {
  const common::DataView data(data_object);
  const Money money = ReadMoney(data);
  const auto amount = [&](std::string_view path) { return money.Format(data.ValueAt(path)); };
  const std::string operation = data.TextAtFirst({"nOperacion", "n_operacion"});
  const std::string new_balance = amount("planPago.nuevoSaldo");
  const std::string payment = amount("planPago.totalAbono");

  Sheet sheet(config);
  PutTitle(sheet, "Cupón de plan de pago");
  PutClientSection(sheet, data, kValueCol);
  PutSection(sheet, "Datos plan de pago", 20, kValueCol,
             {
                 {"Tipo plan", data.TextAt("planPago.tipoPlan")},
                 {"Valor cuota", amount("planPago.valorcuota")},
                 {"Fecha creación", common::FormatDateSlash(data.TextAt("planPago.fechaCreacion"))},
                 {"Número cuotas", data.TextAt("planPago.numerocuotas")},
                 {"Número operación", operation},
                 {"Tasa interés", data.TextAt("planPago.tasaInteres")},
                 {"Monto nueva deuda", new_balance},
                 {"Operación anterior", data.TextAt("planPago.operacionAnterior")},
             });
  PutBreakdown(sheet, "Operación - " + operation, money.symbol, kAmountCol,
               {
                   {"Total deuda", amount("planPago.totalAdeudado")},
                   {"Total abono", payment},
                   {"Total descuento", amount("planPago.totalDescuento")},
                   {"Nuevo saldo", new_balance},
               });
  sheet.Put(kRightCol, 41, kTextSize, PaymentLine(money, payment));
  sheet.Put(kRightCol, 47, kTextSize, kCashBox);
  sheet.Put(kRightCol, 53, kTextSize, kDocumentBox);
  PutSignatureLine(sheet, kRightCol, 62);
  return std::move(sheet).Take();
}

}  // namespace cvencida
