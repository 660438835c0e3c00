#pragma once

#include <string>

#include "base/error.hpp"
#include "json/parse.hpp"
#include "printer/config.hpp"

namespace templates {

// Renders the document named `name` (folded to lower case, then looked up in the
// table of template names) from the request's `data` object, and returns the PDF
// bytes. An unknown name gives the error "unknown template".
base::Result<std::string> RenderPDF(const std::string& name, const json::Value& data,
                                    const printer::PrinterConfig& config);

}  // namespace templates
