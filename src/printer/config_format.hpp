#pragma once

#include <string>
#include <string_view>

#include "base/error.hpp"
#include "printer/config.hpp"

namespace printer {

// The printer name held by the configuration file's text: the member
// "printer_name" matched without regard to letter case, the last occurrence
// winning; empty for a missing member, a null member or a bare null document. An
// error for any other member type, a document that is not an object, trailing
// content, an empty text or invalid JSON.
base::Result<std::string> DecodePrinterName(std::string_view text);

// The file's whole content for `name`: three lines, each ended by "\n".
std::string EncodePrinterConfig(std::string_view name);

// Raises copies to 1 and checks the margins against the grid; the first broken
// rule is returned as the error.
base::Error EnforceInvariants(PrinterConfig* config);

}  // namespace printer
