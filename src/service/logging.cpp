#include "service/logging.hpp"

#include <filesystem>
#include <system_error>

#include "base/log.hpp"
#include "platform/fs.hpp"
#include "printer/output_dir.hpp"

namespace service {
namespace {

// A new log file is readable by everyone and writable by its owner only.
void RestrictNewFileMode(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ignored;
  fs::permissions(path, fs::perms::group_write | fs::perms::others_write, fs::perm_options::remove,
                  ignored);
}

}  // namespace

base::Error SetupLogging(const std::string& path, bool copy_to_stdout) {
  if (path.empty()) return base::Error();
  std::string file = platform::IsAbsolute(path)
                         ? path
                         : platform::JoinPath(printer::ResolveDefaultOutputDir(), path);
  std::string dir = platform::DirName(file);
  if (!dir.empty() && dir != ".") {
    if (base::Error err = platform::MakeDirs(dir, 0755)) return err;
  }
  base::Result<bool> existed = platform::Exists(file);
  if (base::Error err = base::SetLogFile(file, copy_to_stdout)) return err;
  if (existed.ok() && !existed.value()) RestrictNewFileMode(file);
  return base::Error();
}

}  // namespace service
