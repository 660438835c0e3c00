#include "templates/dvalorado/generic_print.hpp"

#include <cstdint>
#include <string>

#include "base/unicode.hpp"
#include "templates/common/currency.hpp"
#include "templates/common/data_view.hpp"
#include "templates/common/dates.hpp"
#include "templates/common/numbers.hpp"
#include "templates/common/words.hpp"
#include "templates/dvalorado/amount_line.hpp"

namespace dvalorado {
namespace {

using templates::Block;
using templates::Blocks;

// A RUT from "printData.<rut>"/"<rut>" and "printData.<dv>"/"<dv>"; "-" when
// there is none or it is zero without check digit.
std::string rutOrDash(const common::DataView& view, std::string_view nested_rut,
                      std::string_view top_rut, std::string_view nested_dv,
                      std::string_view top_dv) {
  std::string rut = common::FormatRUT(view.valueAtFirst({nested_rut, top_rut}),
                                      view.valueAtFirst({nested_dv, top_dv}));
  return rut.empty() || rut == "0" ? "-" : rut;
}

// The decimals of "printData.decimal", or of "decimal" when that gives 0.
int64_t decimals(const common::DataView& view) {
  const int64_t nested = common::toIntDefault(view.valueAt("printData.decimal"), 0);
  return nested != 0 ? nested : common::toIntDefault(view.valueAt("decimal"), 0);
}

// The currency is resolved from "printData" alone when it is an object.
std::string currencyCode(const common::DataView& view) {
  const common::Value& nested = view.valueAt("printData");
  return common::ResolveCurrencyCode(nested.is_object() ? nested : view.data());
}

struct Row {
  std::string label;
  std::string middle;
  std::string right;
};

bool blank(const std::string& text) { return base::TrimSpace(text).empty(); }

}  // namespace

Blocks GenericPrintBlocks(const json::Value& data, const printer::PrinterConfig& config) {
  const common::DataView view(data);

  const std::string document_type =
      view.textAtFirst({"documentType", "document_type", "printData.documentType"});
  const std::string series = view.textAtFirst({"printData.serie", "serie"});
  const std::string branch = view.textAtFirst({"ejecutivoConectado.sucursal", "sucursal"});
  const std::string issue_date =
      common::FormatDateSlash(view.textAtFirst({"printData.fechaEmision", "fechaEmision"}));
  const std::string payee = view.textAtFirst({"printData.razonSocial", "razonSocial"});
  const std::string symbol = view.textAtFirst({"printData.simboloMoneda", "simboloMoneda"});
  const common::Value& amount = view.valueAtFirst({"printData.monto", "monto"});
  std::string requester = view.textAtFirst({"printData.razonSocialTomador", "razonSocialTomador"});
  if (blank(requester)) requester = "-";
  const std::string reference = view.textAtFirst({"printData.observacion", "observacion"});
  const std::string payee_rut = rutOrDash(view, "printData.rutBeneficiario", "rutBeneficiario",
                                          "printData.dvBeneficiario", "dvBeneficiario");
  const std::string requester_rut =
      rutOrDash(view, "printData.rutTomador", "rutTomador", "printData.dvTomador", "dvTomador");

  const std::string amount_text = common::FormatAmountCL(amount, symbol, decimals(view));
  const std::string amount_words = common::AmountToWords(amount, currencyCode(view));

  const Row rows[] = {
      {"Serie: " + series, "Banco Ostrel", amount_text},
      {"Sucursal: " + branch, "Fecha " + issue_date, ""},
      {"El Banco Ostrel pagará a:", payee, payee_rut},
      {"La Cantidad de:", amountLine(amount_text, amount_words), ""},
      {"Solicitada por:", requester, requester_rut},
      {"Para responder a:", reference, ""},
  };

  const int64_t L = config.MarginLeft;
  const int64_t T = config.MarginTop;
  Blocks blocks;
  if (!document_type.empty()) blocks.push_back(Block{L, T + 2, document_type, 9});
  int64_t y = T + 8;
  for (const Row& row : rows) {
    blocks.push_back(Block{L + 2, y, row.label, 7});
    if (!blank(row.middle)) blocks.push_back(Block{L + 44, y, row.middle, 7});
    if (!blank(row.right)) blocks.push_back(Block{L + 92, y, row.right, 7});
    y += 4;
  }
  return blocks;
}

}  // namespace dvalorado
