#include "templates/cvencida/abono_operacion_cartera.hpp"

#include <utility>
#include <vector>

#include "templates/common/data_view.hpp"
#include "templates/cvencida/cartera_fields.hpp"
#include "templates/cvencida/cartera_shapes.hpp"

namespace cvencida {
namespace {

constexpr int64_t kValueCol = 28;
constexpr int64_t kAmountCol = 105;

// The ten lines of the breakdown. The total adds up all eleven amounts, the
// guarantee included, in the order they are read.
std::vector<Line> DetailLines(const common::DataView& data, const Money& money) {
  const auto amount = [&](std::string_view name) { return ReadDetailAmount(data, name); };
  const double capital = amount("aboCapital");
  const double interes_vencido = amount("aboInteresVencido");
  const double interes_suspendido = amount("aboInteresSuspendido");
  const double interes_penal_ingreso = amount("aboInteresPenalIngreso");
  const double interes_penal_nuevo = amount("aboInteresPenalNuevo");
  const double gasto_judicial = amount("aboGastoJudicial");
  const double gasto_cobranza_ingreso = amount("aboGastoCobranzaIngreso");
  const double gasto_cobranza_nuevo = amount("aboGastoCobranzaNuevo");
  const double comision = amount("aboComision");
  const double comision_penal = amount("aboComisionPenal");
  const double garantia = amount("aboGarantia");
  const double total = capital + interes_vencido + interes_suspendido + interes_penal_ingreso +
                       interes_penal_nuevo + gasto_judicial + gasto_cobranza_ingreso +
                       gasto_cobranza_nuevo + comision + comision_penal + garantia;
  return {
      {"Capital", money.Format(capital)},
      {"Intereses vencidos", money.Format(interes_vencido)},
      {"Intereses suspendidos", money.Format(interes_suspendido)},
      {"Intereses penales", money.Format(interes_penal_ingreso + interes_penal_nuevo)},
      {"Gastos judiciales", money.Format(gasto_judicial)},
      {"Gastos de cobranza", money.Format(gasto_cobranza_ingreso + gasto_cobranza_nuevo)},
      {"Comisión", money.Format(comision)},
      {"Comisión penal", money.Format(comision_penal)},
      {"Garantía", money.Format(garantia)},
      {"Total a pagar", money.Format(total)},
  };
}

}  // namespace

templates::Blocks AbonoOperacionCarteraBlocks(const json::Value& data_object,
                                              const printer::PrinterConfig& config) {
  const common::DataView data(data_object);
  const Money money = ReadMoney(data);
  const std::string amount_owed = money.Format(
      data.ValueAtFirst({"operacion.opeMontoTotalDeudaOperacion", "operacion.opeMontoTotalDeuda"}));

  Sheet sheet(config);
  PutTitle(sheet, "Abono a operación en cartera");
  PutClientSection(sheet, data, kValueCol);
  PutSection(sheet, "Datos de la operación", 20, kValueCol,
             {{"N° de operación", data.TextAtFirst({"operacion.opeOperacion", "operacion"})},
              {"Monto adeudado", amount_owed}});
  PutSection(sheet, "Datos del abono", 32, kValueCol,
             {{"Sucursal", ReadBranch(data)}, {"Fecha de pago", data.TextAt("fechaPago")}});
  PutPaymentBoxesAndSignature(sheet, 44);
  PutBreakdown(sheet, "Correlativo - " + ReadCorrelative(data), money.symbol, kAmountCol,
               DetailLines(data, money));
  return std::move(sheet).Take();
}

}  // namespace cvencida
