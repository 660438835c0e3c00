#include "templates/cvencida/liquidacion_operacion_cartera.hpp"

#include <cstddef>
#include <utility>
#include <vector>

#include "templates/common/data_view.hpp"
#include "templates/cvencida/cartera_fields.hpp"
#include "templates/cvencida/cartera_shapes.hpp"

namespace cvencida {
namespace {

constexpr int64_t kValueCol = 28;
constexpr int64_t kDebtCol = 40;
constexpr int64_t kAmountCol = 105;
constexpr int64_t kFirstOperationRow = 26;
// Rows 26 to 68: the list stops before it would pass row 70.
constexpr std::size_t kMaxOperationRows = 15;

// One row per object of "operaciones" (other elements take none), at most
// kMaxOperationRows. The debts are only shown; nothing is added up from them.
std::vector<Line> OperationRows(const common::DataView& data, const Money& money) {
  std::vector<Line> rows;
  const common::Value& operations = data.ValueAt("operaciones");
  if (!operations.is_array()) return rows;
  for (const common::Value& element : operations) {
    if (rows.size() == kMaxOperationRows) break;
    if (!element.is_object()) continue;
    const common::DataView operation(element);
    rows.push_back({operation.TextAt("opeOperacion"),
                    money.Format(operation.ValueAt("opeMontoTotalDeudaOperacion"))});
  }
  return rows;
}

// The nine detail lines, the discount as it was sent, and the total. The total
// leaves out the guarantee and is not reduced by the discount.
std::vector<Line> DetailLines(const common::DataView& data, const Money& money) {
  const auto amount = [&](std::string_view name) { return ReadDetailAmount(data, name); };
  const double capital = amount("liqCapital");
  const double interes_vencido = amount("liqInteresVencido");
  const double interes_suspendido = amount("liqInteresSuspendido");
  const double interes_penal = amount("liqInteresPenal");
  const double interes_penal_nuevo = amount("liqInteresPenalNuevo");
  const double gasto_judicial = amount("liqGastoJudicial");
  const double gasto_cobranza = amount("liqGastoCobranza");
  const double gasto_cobranza_nuevo = amount("liqGastoCobranzaNuevo");
  const double comision = amount("liqComision");
  const double comision_penal = amount("liqComisionPenal");
  const double garantia = amount("liqGarantia");
  const double total = capital + gasto_cobranza + gasto_cobranza_nuevo + gasto_judicial +
                       interes_vencido + interes_penal + interes_penal_nuevo + interes_suspendido +
                       comision + comision_penal;
  return {
      {"Capital", money.Format(capital)},
      {"Intereses vencidos", money.Format(interes_vencido)},
      {"Intereses suspendidos", money.Format(interes_suspendido)},
      {"Intereses penales", money.Format(interes_penal + interes_penal_nuevo)},
      {"Gastos judiciales", money.Format(gasto_judicial)},
      {"Gastos de cobranza", money.Format(gasto_cobranza + gasto_cobranza_nuevo)},
      {"Comisión", money.Format(comision)},
      {"Comisión penal", money.Format(comision_penal)},
      {"Garantía", money.Format(garantia)},
      {"Total descuento", data.TextAt("totalDescuento")},
      {"Total a pagar", money.Format(total)},
  };
}

}  // namespace

templates::Blocks LiquidacionOperacionCarteraBlocks(const json::Value& data_object,
                                                    const printer::PrinterConfig& config) {
  const common::DataView data(data_object);
  const Money money = ReadMoney(data);

  Sheet sheet(config);
  PutTitle(sheet, "Liquidación de operaciones en cartera");
  PutClientSection(sheet, data, kValueCol);
  PutSection(sheet, "Datos de la operación", 20, kDebtCol,
             {{"N° de operación", "Monto deuda (" + money.symbol + ")"}});
  const int64_t r =
      PutLines(sheet, kLeftCol, kDebtCol, kFirstOperationRow, OperationRows(data, money));
  PutSection(sheet, "Datos de la liquidación", r + 3, kValueCol,
             {{"Sucursal", ReadBranch(data)}, {"Fecha de pago", data.TextAt("fechaPago")}});
  PutPaymentBoxesAndSignature(sheet, r + 15);
  PutBreakdown(sheet, "Correlativo - " + ReadCorrelative(data), money.symbol, kAmountCol,
               DetailLines(data, money));
  return std::move(sheet).Take();
}

}  // namespace cvencida
