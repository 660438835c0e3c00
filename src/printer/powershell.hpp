#pragma once

#include <string>
#include <string_view>

#include "base/error.hpp"

namespace printer {

// The PowerShell program: "powershell.exe", "powershell", "pwsh.exe" or "pwsh"
// on PATH, in this order; else SystemRoot (or, when that is blank, WINDIR)
// joined with System32\WindowsPowerShell\v1.0\powershell.exe when something
// exists there; else the error "powershell executable not found".
base::Result<std::string> PowerShellPath();

// `text` made safe inside a PowerShell single-quoted string: every character
// PowerShell reads as a single quote (' and U+2018 to U+201B) is doubled, so the
// text can never end the string.
std::string EscapeSingleQuoted(std::string_view text);

}  // namespace printer
