#pragma once

#include <string>
#include <vector>

#include "base/error.hpp"

namespace printer {

// The installed printers, with the pseudo-printer "as_pdf" always first, trimmed,
// without empty names or exact duplicates. On error there is no list at all.
base::Result<std::vector<std::string>> ListPrinters();

}  // namespace printer
