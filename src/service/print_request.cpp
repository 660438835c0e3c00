#include "service/print_request.hpp"

#include <fmt/format.h>

namespace service {
namespace {

base::Error WrongType(std::string_view what, std::string_view expected, const json::Value& value) {
  return base::Error::Make(
      fmt::format("{}: expected {}, found {}", what, expected, value.type_name()));
}

}  // namespace

base::Result<PrintJobRequest> DecodePrintJobRequest(std::string_view body) {
  base::Result<json::Document> parsed = json::Parse(body);
  if (!parsed.ok()) return parsed.error();
  const json::Document& doc = parsed.value();

  PrintJobRequest request{"", json::Value::object()};
  if (doc.value.is_null()) return request;
  if (!doc.value.is_object()) return WrongType("print request", "an object", doc.value);

  if (const json::Value* name = json::FindMember(doc, "template"); name && !name->is_null()) {
    if (!name->is_string()) return WrongType("template", "a text", *name);
    request.template_name = name->get<std::string>();
  }
  if (const json::Value* data = json::FindMember(doc, "data"); data && !data->is_null()) {
    if (!data->is_object()) return WrongType("data", "an object", *data);
    request.data = *data;
  }
  return request;
}

}  // namespace service
