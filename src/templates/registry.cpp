// The template table: every name a print request may use, and its document.
//
// Names are lower case and compared exactly after the requested name has been
// folded to lower case, so each spelling that is accepted is listed here and no
// other. A document joins with one row holding all of its names:
//
//   AbonoOperacionCarteraBlocks (cvencida/abono_operacion_cartera.hpp):
//     "abono", "abonooperacioncartera", "abono-operacion-cartera",
//     "abono_operacion_cartera", "abono_operacion_en_cartera"
//   LiquidacionOperacionCarteraBlocks (cvencida/liquidacion_operacion_cartera.hpp):
//     "liquidacion", "liquidacionoperacioncartera", "liquidacion-operacion-cartera",
//     "liquidacion_operacion_cartera", "liquidacion_operacion_en_cartera"
//   CuponPlanPagoBlocks (cvencida/cupon_plan_pago.hpp):
//     "cupon", "cuponplanpago", "cupon-plan-pago", "cupon_plan_pago"
//   RenderPagarePDF (cvencida/pagare_pdf.hpp), a .pdf row:
//     "pagare", "pagaré", "pagare_cuotas", "pagare-en-cuotas", "pagare_en_cuotas"
//     ("pagaré" is the precomposed é, bytes C3 A9)
//   BoletaGarantiaBlocks (dvalorado/boleta_garantia.hpp):
//     "boletagarantia", "boleta-garantia", "boleta_garantia"
//   GenericPrintBlocks (dvalorado/generic_print.hpp):
//     "generic", "genericprint", "generic-print", "generic_print"
//   SolicitudPagoBlocks (excedente/solicitud_pago.hpp):
//     "excedentes", "solicitudpago", "solicitud-pago", "solicitud_pago",
//     "solicitud_pago_excedentes"
//   calibrationBlocks (calibration.hpp):
//     "calibrate", "calibracion", "calibration"
//
// 34 names in all.

#include "templates/registry.hpp"

#include <algorithm>

#include "templates/calibration.hpp"
#include "templates/cvencida/abono_operacion_cartera.hpp"
#include "templates/cvencida/cupon_plan_pago.hpp"
#include "templates/cvencida/liquidacion_operacion_cartera.hpp"
#include "templates/cvencida/pagare_pdf.hpp"
#include "templates/dvalorado/boleta_garantia.hpp"
#include "templates/dvalorado/generic_print.hpp"
#include "templates/excedente/solicitud_pago.hpp"

namespace templates {
namespace {

Blocks calibrationPage(const json::Value&, const printer::PrinterConfig& config) {
  return calibrationBlocks(config);
}

const std::vector<TemplateEntry>& Table() {
  static const std::vector<TemplateEntry> table = {
      {.names = {"abono", "abonooperacioncartera", "abono-operacion-cartera",
                 "abono_operacion_cartera", "abono_operacion_en_cartera"},
       .grid = &cvencida::AbonoOperacionCarteraBlocks},
      {.names = {"liquidacion", "liquidacionoperacioncartera", "liquidacion-operacion-cartera",
                 "liquidacion_operacion_cartera", "liquidacion_operacion_en_cartera"},
       .grid = &cvencida::LiquidacionOperacionCarteraBlocks},
      {.names = {"cupon", "cuponplanpago", "cupon-plan-pago", "cupon_plan_pago"},
       .grid = &cvencida::CuponPlanPagoBlocks},
      {.names = {"pagare", "pagaré", "pagare_cuotas", "pagare-en-cuotas", "pagare_en_cuotas"},
       .pdf = &cvencida::RenderPagarePDF},
      {.names = {"boletagarantia", "boleta-garantia", "boleta_garantia"},
       .grid = &dvalorado::BoletaGarantiaBlocks},
      {.names = {"generic", "genericprint", "generic-print", "generic_print"},
       .grid = &dvalorado::GenericPrintBlocks},
      {.names = {"excedentes", "solicitudpago", "solicitud-pago", "solicitud_pago",
                 "solicitud_pago_excedentes"},
       .grid = &excedente::SolicitudPagoBlocks},
      {.names = {"calibrate", "calibracion", "calibration"}, .grid = &calibrationPage},
  };
  return table;
}

}  // namespace

const TemplateEntry* FindTemplate(std::string_view folded_name) {
  for (const TemplateEntry& entry : Table()) {
    if (std::ranges::find(entry.names, folded_name) != entry.names.end()) return &entry;
  }
  return nullptr;
}

}  // namespace templates
