#pragma once

#include <windows.h>

#include <string>

#include "base/error.hpp"

namespace desktop {

// UTF-8 to UTF-16 and back; invalid sequences become U+FFFD.
std::wstring Widen(const std::string& utf8);
std::string Narrow(const std::wstring& wide);

// "what: <the system's text for code> (0x...)" for a GetLastError value or an
// HRESULT.
base::Error SystemError(const std::string& what, DWORD code);

}  // namespace desktop
