#include "service/print_request.hpp"

#include <fmt/format.h>

#include <utility>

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
  json::Document& doc = parsed.value();

  PrintJobRequest request{"", json::Value::object()};
  if (doc.value.is_null()) return request;
  if (!doc.value.is_object()) return WrongType("print request", "an object", doc.value);

  if (const json::Value* name = json::FindMember(doc, "template"); name && !name->is_null()) {
    if (!name->is_string()) return WrongType("template", "a text", *name);
    request.template_name = name->get<std::string>();
  }
  if (json::Value* data = json::FindMember(doc, "data"); data && !data->is_null()) {
    if (!data->is_object()) return WrongType("data", "an object", *data);
    // Moved, not copied: the request's data may be large, and a copy walks it.
    request.data = std::move(*data);
  }
  return request;
}

}  // namespace service
