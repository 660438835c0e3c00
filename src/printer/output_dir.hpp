#pragma once

#include <string>

namespace printer {

// The directory saved PDFs go to, and relative log paths are resolved against:
// ZEFRAN_PDF_OUTPUT_DIR trimmed of white space when that is not empty, else the
// working directory, else (when that cannot be determined) the system's
// temporary directory. Read anew on every call; the directory is not created.
std::string ResolveDefaultOutputDir();

}  // namespace printer
