#include "printer/config.hpp"

#include "base/log.hpp"
#include "base/quote.hpp"
#include "base/unicode.hpp"
#include "platform/fs.hpp"
#include "printer/config_format.hpp"

namespace printer {
namespace {

// Writes, flushes and closes `temp`, then renames it over `path`.
base::Error CommitTemporaryFile(platform::OutputFile& temp, const std::string& content,
                                const std::string& path) {
  base::Error err = temp.Write(content);
  if (!err) err = temp.Sync();
  base::Error close_err = temp.Close();
  if (!err) err = close_err;
  if (!err) err = platform::RenameReplace(temp.path(), path);
  return err;
}

// Writes `content` into a new temporary file beside `path`, flushed to disk,
// then renames it over `path`. Readers see the old file or the new one, never a
// partial one; on any failure the temporary file is removed.
base::Error ReplaceFile(const std::string& path, const std::string& content) {
  base::Result<platform::OutputFile> created =
      platform::CreateExclusive(platform::DirName(path), "printer_config_*.json");
  if (!created.ok()) return created.error();
  platform::OutputFile temp = std::move(created).value();
  base::Error err = CommitTemporaryFile(temp, content, path);
  // What the save reports is its own failure; a temporary file that cannot be
  // removed only stays behind.
  if (err) platform::RemoveFile(temp.path()).IgnoreError();
  return err;
}

}  // namespace

bool ApplyPrinterOverride(std::string_view setting, PrinterConfig& config) {
  std::string_view name = base::TrimSpace(setting);
  if (name.empty()) return false;
  config.printer_name = name;
  return true;
}

base::Result<PrinterConfig> LoadConfig(const std::string& path) {
  base::Logf("loading printer config from: {}", path);
  base::Result<std::string> content = platform::ReadFile(path);
  if (!content.ok()) return content.error();
  base::Result<std::string> name = DecodePrinterName(content.value());
  if (!name.ok()) return name.error();
  base::Logf("loaded printer_name from config: {}", base::Quote(name.value()));

  PrinterConfig config = FixedPageConfig(name.value());
  if (base::Error err = EnforceInvariants(&config)) return err;
  return config;
}

base::Error SavePrinterName(const std::string& path, const std::string& name) {
  base::Logf("saving printer_name={} to: {}", base::Quote(name), path);
  if (base::Error err = ReplaceFile(path, EncodePrinterConfig(name))) return err;
  base::Logf("successfully saved printer config to: {}", path);
  return base::Error();
}

base::Error EnsurePrinterConfigFile(const std::string& path, const std::string& printer_name) {
  // Every print request ensures the file, and it is there on all but the first:
  // then one look at the file answers. Any other outcome takes the whole way,
  // which also says what went wrong.
  if (base::Result<bool> there = platform::Exists(path); there.ok() && there.value()) {
    return base::Error();
  }
  const std::string dir = platform::DirName(path);
  if (!dir.empty() && dir != ".") {
    if (base::Error err = platform::MakeDirs(dir, 0755)) return err;
  }
  base::Result<bool> exists = platform::Exists(path);
  if (!exists.ok()) return exists.error();
  if (exists.value()) return base::Error();
  return SavePrinterName(path, printer_name);
}

}  // namespace printer
