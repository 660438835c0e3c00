#pragma once

#include <string>

namespace platform {

// Appends `arg` so that CommandLineToArgvW (and the C runtime) read it back as
// exactly one argument: quoted when it is empty or holds blanks or quotes, with
// the backslashes before a quote (and before the closing quote) doubled.
void AppendQuotedArgument(std::wstring* line, const std::wstring& arg);

}  // namespace platform
