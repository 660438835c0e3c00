#include "printer/output_dir.hpp"

#include "base/unicode.hpp"
#include "platform/env.hpp"

namespace printer {

std::string ResolveDefaultOutputDir() {
  std::string dir(base::TrimSpace(platform::GetEnv("ZEFRAN_PDF_OUTPUT_DIR")));
  if (!dir.empty()) return dir;
  base::Result<std::string> cwd = platform::WorkingDirectory();
  if (cwd.ok()) return cwd.value();
  return platform::TempDirectory();
}

}  // namespace printer
