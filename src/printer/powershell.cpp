#include "printer/powershell.hpp"

#include "base/unicode.hpp"
#include "platform/env.hpp"
#include "platform/fs.hpp"
#include "platform/process.hpp"

namespace printer {
namespace {

bool IsSingleQuote(char32_t c) { return c == U'\'' || (c >= 0x2018 && c <= 0x201B); }

}  // namespace

base::Result<std::string> PowerShellPath() {
  for (const char* name : {"powershell.exe", "powershell", "pwsh.exe", "pwsh"}) {
    std::string found = platform::FindExecutable(name);
    if (!found.empty()) return found;
  }
  std::string root(base::TrimSpace(platform::GetEnv("SystemRoot")));
  if (root.empty()) root = base::TrimSpace(platform::GetEnv("WINDIR"));
  if (!root.empty()) {
    std::string path = root;
    for (const char* element : {"System32", "WindowsPowerShell", "v1.0", "powershell.exe"}) {
      path = platform::JoinPath(path, element);
    }
    base::Result<bool> exists = platform::Exists(path);
    if (exists.ok() && exists.value()) return path;
  }
  return base::Error::Make("powershell executable not found");
}

std::string EscapeSingleQuoted(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    const char32_t c = base::DecodeRune(text, &pos);
    const std::string_view raw = text.substr(start, pos - start);
    out.append(raw);
    if (IsSingleQuote(c)) out.append(raw);
  }
  return out;
}

}  // namespace printer
