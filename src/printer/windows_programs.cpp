#include "base/unicode.hpp"
#include "platform/env.hpp"
#include "platform/fs.hpp"
#include "platform/process.hpp"
#include "printer/windows_chain.hpp"

namespace printer {
namespace {

bool Exists(const std::string& path) {
  base::Result<bool> found = platform::Exists(path);
  return found.ok() && found.value();
}

// The trimmed value of `variable` when something exists at that path.
std::string FromEnvironment(const char* variable) {
  std::string path(base::TrimSpace(platform::GetEnv(variable)));
  return !path.empty() && Exists(path) ? path : "";
}

std::string FirstExisting(std::initializer_list<const char*> paths) {
  for (const char* path : paths) {
    if (Exists(path)) return path;
  }
  return "";
}

}  // namespace

std::string FindSumatraPDF() {
  if (std::string path = FromEnvironment("ZEFRAN_SUMATRA_PDF"); !path.empty()) return path;
  if (std::string path = platform::FindExecutable("SumatraPDF.exe"); !path.empty()) return path;
  return FirstExisting({
      "C:\\Program Files\\SumatraPDF\\SumatraPDF.exe",
      "C:\\Program Files (x86)\\SumatraPDF\\SumatraPDF.exe",
  });
}

std::string FindAdobePDF() {
  if (std::string path = FromEnvironment("ZEFRAN_ADOBE_PDF"); !path.empty()) return path;
  if (std::string path = platform::FindExecutable("AcroRd32.exe"); !path.empty()) return path;
  if (std::string path = platform::FindExecutable("Acrobat.exe"); !path.empty()) return path;
  return FirstExisting({
      "C:\\Program Files\\Adobe\\Acrobat Reader\\Reader\\AcroRd32.exe",
      "C:\\Program Files (x86)\\Adobe\\Acrobat Reader\\Reader\\AcroRd32.exe",
      "C:\\Program Files\\Adobe\\Acrobat Reader 2020\\Reader\\AcroRd32.exe",
      "C:\\Program Files (x86)\\Adobe\\Acrobat Reader 2020\\Reader\\AcroRd32.exe",
      "C:\\Program Files\\Adobe\\Acrobat Reader DC\\Reader\\AcroRd32.exe",
      "C:\\Program Files (x86)\\Adobe\\Acrobat Reader DC\\Reader\\AcroRd32.exe",
      "C:\\Program Files\\Adobe\\Acrobat 2020\\Acrobat\\Acrobat.exe",
      "C:\\Program Files (x86)\\Adobe\\Acrobat 2020\\Acrobat\\Acrobat.exe",
      "C:\\Program Files\\Adobe\\Acrobat DC\\Acrobat\\Acrobat.exe",
      "C:\\Program Files (x86)\\Adobe\\Acrobat DC\\Acrobat\\Acrobat.exe",
  });
}

}  // namespace printer
