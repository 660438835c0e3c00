#pragma once

#include <string>
#include <string_view>

#include "base/error.hpp"
#include "json/parse.hpp"

namespace service {

// The body of a print request.
struct PrintJobRequest {
  std::string template_name;  // as sent; empty when missing or null
  json::Value data;           // always an object; empty when missing or null
};

// Decodes a request body: exactly one JSON value; an object whose members
// "template" (a text or null) and "data" (an object or null) are matched without
// regard to letter case, other members ignored; a bare null is an empty request.
base::Result<PrintJobRequest> DecodePrintJobRequest(std::string_view body);

}  // namespace service
