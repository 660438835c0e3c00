#include "printer/config_format.hpp"

#include "json/encode.hpp"
#include "json/parse.hpp"

namespace printer {

base::Result<std::string> DecodePrinterName(std::string_view text) {
  base::Result<json::Document> doc = json::Parse(text);
  if (!doc.ok()) return doc.error();
  const json::Value& root = doc.value().value;
  if (root.is_null()) return std::string();
  if (!root.is_object()) {
    return base::Error::Make(std::string("printer config must be a JSON object, not ") +
                             root.type_name());
  }
  const json::Value* member = json::FindMember(doc.value(), "printer_name");
  if (member == nullptr || member->is_null()) return std::string();
  if (!member->is_string()) {
    return base::Error::Make(std::string("printer_name must be a string, not ") +
                             member->type_name());
  }
  return member->get<std::string>();
}

std::string EncodePrinterConfig(std::string_view name) {
  return "{\n  \"printer_name\": " + json::EncodeString(name) + "\n}\n";
}

base::Error EnforceInvariants(PrinterConfig* config) {
  if (config->copies < 1) config->copies = 1;
  if (config->margin_left < 0 || config->margin_top < 0 || config->margin_right < 0 ||
      config->margin_bottom < 0) {
    return base::Error::Make("margins must be >= 0");
  }
  if (config->margin_left + config->margin_right >= config->grid_cols) {
    return base::Error::Make("left+right margins exceed paper width");
  }
  if (config->margin_top + config->margin_bottom >= config->grid_rows) {
    return base::Error::Make("top+bottom margins exceed paper height");
  }
  return base::Error();
}

}  // namespace printer
