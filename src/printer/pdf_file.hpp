#pragma once

#include <string>

#include "base/error.hpp"

namespace printer {

// Writes `pdf` to a new file "zefran-<random>.pdf" in `dir`, created exclusively
// and owner-only, and returns its path. On failure no file is left behind.
base::Result<std::string> WriteNewPDF(const std::string& dir, const std::string& pdf);

}  // namespace printer
