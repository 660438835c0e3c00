#pragma once

#include <string>
#include <string_view>

#include "base/error.hpp"

namespace platform {

// Conversions between our UTF-8 texts and the UTF-16 of the wide Win32 calls.
// Invalid sequences become U+FFFD.
std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

// "op path: reason" for a Win32 error code (GetLastError), kNotFound for the
// file-not-found and path-not-found codes.
base::Error Win32Error(std::string_view op, std::string_view path, unsigned long code);

}  // namespace platform
