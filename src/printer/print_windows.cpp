#include <algorithm>
#include <thread>

#include "base/log.hpp"
#include "base/log_value.hpp"
#include "base/unicode.hpp"
#include "platform/env.hpp"
#include "platform/fs.hpp"
#include "platform/process.hpp"
#include "printer/pdf_file.hpp"
#include "printer/powershell.hpp"
#include "printer/windows_chain.hpp"

namespace printer {
namespace {

bool IsAdobeReader(const std::string& program) {
  return base::ToLower(platform::BaseName(program)).find("acrord32") != std::string::npos;
}

base::Error PrintWithSumatra(const std::string& program, const std::string& path,
                             const PrinterConfig& config, const ProgramStarter& start) {
  base::Logf("printPDFWindows: using SumatraPDF: {}", program);
  // SumatraPDF prints one copy; the copy count is not passed on.
  base::Result<platform::Process> process =
      start(program, {"-print-to", config.printer_name, "-silent", path});
  if (!process.ok()) return process.error().Wrap("sumatra print failed");
  platform::WaitInBackground(std::move(process).value());
  base::Log("printPDFWindows: SumatraPDF print command started");
  return base::Error();
}

// One process per copy. Only the last start decides: a failure before a later
// success is forgotten.
base::Error PrintWithAdobe(const std::string& program, const std::string& path,
                           const PrinterConfig& config, const ProgramStarter& start) {
  base::Logf("printPDFWindows: using Adobe: {}", program);
  const std::vector<std::string> args =
      IsAdobeReader(program)
          ? std::vector<std::string>{"/n", "/h", "/s", "/t", path, config.printer_name}
          : std::vector<std::string>{"/t", path, config.printer_name};
  base::Error remembered;
  for (int64_t attempt = 0; attempt < std::max<int64_t>(config.copies, 1); ++attempt) {
    base::Result<platform::Process> process = start(program, args);
    if (!process.ok()) {
      remembered = process.error().Wrap("adobe print failed");
      continue;
    }
    platform::WaitInBackground(std::move(process).value());
    remembered = base::Error();
  }
  if (!remembered) base::Log("printPDFWindows: Adobe print command started");
  return remembered;
}

// The shell's PrintTo verb, through PowerShell; one copy.
base::Error PrintWithPowerShell(const std::string& path, const PrinterConfig& config) {
  base::Log("printPDFWindows: falling back to PowerShell PrintTo verb");
  const std::string printer = EscapeSingleQuoted(config.printer_name);
  const std::string file = EscapeSingleQuoted(path);
  base::Result<std::string> powershell = PowerShellPath();
  if (!powershell.ok()) return powershell.error().Wrap("powershell not found");
  const std::string command = "Start-Process -FilePath '" + file +
                              "' -Verb PrintTo -ArgumentList '" + printer + "' -WindowStyle Hidden";
  std::string output;
  if (base::Error err = platform::RunCollectingOutput(
          powershell.value(), {"-NoProfile", "-Command", command}, &output)) {
    return base::Error::Make("powershell PrintTo failed: " + err.message() + ": " +
                             std::string(base::TrimSpace(output)));
  }
  base::Log("printPDFWindows: PowerShell PrintTo command started");
  return base::Error();
}

}  // namespace

base::Error PrintPDFFile(const std::string& path, const PrinterConfig& config,
                         const ProgramStarter& start) {
  base::Logf("printPDFWindows: printer={}, copies={}", base::QuoteForLog(config.printer_name),
             config.copies);
  if (config.printer_name.empty()) return base::Error::Make("printer_name is not set");
  std::string absolute = path;
  if (!platform::IsAbsolute(path)) {
    base::Result<std::string> made = platform::AbsolutePath(path);
    if (made.ok()) absolute = made.value();
  }

  if (std::string sumatra = FindSumatraPDF(); !sumatra.empty()) {
    return PrintWithSumatra(sumatra, absolute, config, start);
  }
  if (std::string adobe = FindAdobePDF(); !adobe.empty()) {
    base::Error err = PrintWithAdobe(adobe, absolute, config, start);
    if (!err) return err;
    base::Logf("printPDFWindows: Adobe print failed: {}", err.message());
  }
  return PrintWithPowerShell(absolute, config);
}

base::Error PrintPDFViaTemporaryFile(const std::string& pdf, const PrinterConfig& config,
                                     std::chrono::milliseconds delete_after) {
  base::Logf("printing PDF: printer={}, copies={}", base::QuoteForLog(config.printer_name),
             config.copies);
  base::Result<std::string> path = WriteNewPDF(platform::TempDirectory(), pdf);
  if (!path.ok()) return path.error();
  base::Log("using Windows PDF printing backend");
  // A failed deletion of the temporary file is of no consequence.
  if (base::Error err = PrintPDFFile(path.value(), config)) {
    platform::RemoveFile(path.value()).IgnoreError();
    return err;
  }
  // The print program opens the file some time after its start; it gets a few
  // minutes before the file goes.
  std::thread([file = path.value(), delete_after] {
    std::this_thread::sleep_for(delete_after);
    platform::RemoveFile(file).IgnoreError();
  }).detach();
  return base::Error();
}

}  // namespace printer
