#pragma once

#include <string>

#include "base/error.hpp"
#include "printer/config.hpp"

namespace printer {

// Writes `pdf` to a new file "zefran-<random>.pdf" in the output directory
// (ZEFRAN_PDF_OUTPUT_DIR trimmed, else the working directory, else the temporary
// directory) and returns its path. Nothing half-written is left on error.
base::Result<std::string> SavePDF(const std::string& pdf);

// Sends `pdf` to config.printer_name with config.copies. No error means a print
// program was started (or the spooler took the job); not that paper came out.
base::Error PrintPDF(const std::string& pdf, const PrinterConfig& config);

}  // namespace printer
