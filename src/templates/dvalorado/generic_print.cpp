#include "templates/dvalorado/generic_print.hpp"

#include <cstdint>
#include <string>
#include <utility>

#include "base/unicode.hpp"
#include "templates/common/currency.hpp"
#include "templates/common/data_view.hpp"
#include "templates/common/dates.hpp"
#include "templates/common/numbers.hpp"
#include "templates/common/sheet.hpp"
#include "templates/common/words.hpp"
#include "templates/dvalorado/amount_line.hpp"

namespace dvalorado {
namespace {

using templates::Blocks;

// A RUT from "printData.<rut>"/"<rut>" and "printData.<dv>"/"<dv>"; "-" when
// there is none or it is zero without check digit.
std::string RutOrDash(const common::DataView& view, std::string_view nested_rut,
                      std::string_view top_rut, std::string_view nested_dv,
                      std::string_view top_dv) {
  std::string rut = common::FormatRUT(view.ValueAtFirst({nested_rut, top_rut}),
                                      view.ValueAtFirst({nested_dv, top_dv}));
  return rut.empty() || rut == "0" ? "-" : rut;
}

// The decimals of "printData.decimal", or of "decimal" when that gives 0.
int64_t Decimals(const common::DataView& view) {
  const int64_t nested = common::ToIntDefault(view.ValueAt("printData.decimal"), 0);
  return nested != 0 ? nested : common::ToIntDefault(view.ValueAt("decimal"), 0);
}

// The currency is resolved from "printData" alone when it is an object.
std::string CurrencyCode(const common::DataView& view) {
  const common::Value& nested = view.ValueAt("printData");
  return common::ResolveCurrencyCode(nested.is_object() ? nested : view.data());
}

struct Row {
  std::string label;
  std::string middle;
  std::string right;
};

bool Blank(const std::string& text) { return base::TrimSpace(text).empty(); }

}  // namespace

Blocks GenericPrintBlocks(const json::Value& data, const printer::PrinterConfig& config) {
  const common::DataView view(data);

  const std::string document_type =
      view.TextAtFirst({"documentType", "document_type", "printData.documentType"});
  const std::string series = view.TextAtFirst({"printData.serie", "serie"});
  const std::string branch = view.TextAtFirst({"ejecutivoConectado.sucursal", "sucursal"});
  const std::string issue_date =
      common::FormatDateSlash(view.TextAtFirst({"printData.fechaEmision", "fechaEmision"}));
  const std::string payee = view.TextAtFirst({"printData.razonSocial", "razonSocial"});
  const std::string symbol = view.TextAtFirst({"printData.simboloMoneda", "simboloMoneda"});
  const common::Value& amount = view.ValueAtFirst({"printData.monto", "monto"});
  std::string requester = view.TextAtFirst({"printData.razonSocialTomador", "razonSocialTomador"});
  if (Blank(requester)) requester = "-";
  const std::string reference = view.TextAtFirst({"printData.observacion", "observacion"});
  const std::string payee_rut = RutOrDash(view, "printData.rutBeneficiario", "rutBeneficiario",
                                          "printData.dvBeneficiario", "dvBeneficiario");
  const std::string requester_rut =
      RutOrDash(view, "printData.rutTomador", "rutTomador", "printData.dvTomador", "dvTomador");

  const std::string amount_text = common::FormatAmountCL(amount, symbol, Decimals(view));
  const std::string amount_words = common::AmountToWords(amount, CurrencyCode(view));

  const Row rows[] = {
      {"Serie: " + series, "Banco Ostrel", amount_text},
      {"Sucursal: " + branch, "Fecha " + issue_date, ""},
      {"El Banco Ostrel pagará a:", payee, payee_rut},
      {"La Cantidad de:", AmountLine(amount_text, amount_words), ""},
      {"Solicitada por:", requester, requester_rut},
      {"Para responder a:", reference, ""},
  };

  common::Sheet sheet(config);
  if (!document_type.empty()) sheet.Put(0, 2, 9, document_type);
  int64_t y = 8;
  for (const Row& row : rows) {
    sheet.Put(2, y, 7, row.label);
    if (!Blank(row.middle)) sheet.Put(44, y, 7, row.middle);
    if (!Blank(row.right)) sheet.Put(92, y, 7, row.right);
    y += 4;
  }
  return std::move(sheet).Take();
}

}  // namespace dvalorado
