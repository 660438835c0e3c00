#include <windows.h>

#include <string>
#include <utility>

#include "platform/env.hpp"
#include "platform/utf16_win32.hpp"

namespace platform {
namespace {

// Calls `get(buffer, size)`, a Win32 function that returns the length it needs
// when the buffer is too small, until the whole value fits. 0 means failure.
template <typename Get>
bool GetGrowing(Get get, std::wstring* out) {
  std::wstring buffer(256, L'\0');
  for (;;) {
    DWORD n = get(buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return false;
    if (n < buffer.size()) {
      buffer.resize(n);
      *out = std::move(buffer);
      return true;
    }
    buffer.resize(n);
  }
}

}  // namespace

std::string GetEnv(const std::string& name) {
  std::wstring wide_name = Widen(name);
  std::wstring value;
  bool ok = GetGrowing(
      [&](wchar_t* buffer, DWORD size) {
        return ::GetEnvironmentVariableW(wide_name.c_str(), buffer, size);
      },
      &value);
  return ok ? Narrow(value) : std::string();
}

base::Error SetEnv(const std::string& name, const std::string& value) {
  if (!::SetEnvironmentVariableW(Widen(name).c_str(), Widen(value).c_str())) {
    return Win32Error("setenv", name, ::GetLastError());
  }
  return base::Error();
}

base::Error UnsetEnv(const std::string& name) {
  if (!::SetEnvironmentVariableW(Widen(name).c_str(), nullptr) &&
      ::GetLastError() != ERROR_ENVVAR_NOT_FOUND) {
    return Win32Error("unsetenv", name, ::GetLastError());
  }
  return base::Error();
}

base::Result<std::string> WorkingDirectory() {
  std::wstring dir;
  if (!GetGrowing([](wchar_t* buffer, DWORD size) { return ::GetCurrentDirectoryW(size, buffer); },
                  &dir)) {
    return Win32Error("getwd", "", ::GetLastError());
  }
  return Narrow(dir);
}

base::Error SetWorkingDirectory(const std::string& dir) {
  if (!::SetCurrentDirectoryW(Widen(dir).c_str())) {
    return Win32Error("chdir", dir, ::GetLastError());
  }
  return base::Error();
}

std::string ExpandEnvironmentReferences(const std::string& text) {
  const std::wstring wide = Widen(text);
  std::wstring expanded(wide.size() + 1, L'\0');
  for (;;) {
    // The size counts the terminating null character.
    const DWORD n = ::ExpandEnvironmentStringsW(wide.c_str(), expanded.data(),
                                                static_cast<DWORD>(expanded.size()));
    if (n == 0) return text;
    if (n <= expanded.size()) {
      expanded.resize(n - 1);
      return Narrow(expanded);
    }
    expanded.resize(n);
  }
}

std::string TempDirectory() {
  std::wstring dir;
  if (!GetGrowing([](wchar_t* buffer, DWORD size) { return ::GetTempPathW(size, buffer); }, &dir)) {
    return "C:\\Windows\\Temp";
  }
  // GetTempPathW ends the path in a backslash; keep it only for a drive root.
  if (dir.size() > 3 && (dir.back() == L'\\' || dir.back() == L'/')) dir.pop_back();
  return Narrow(dir);
}

int ProcessId() { return static_cast<int>(::GetCurrentProcessId()); }

base::Result<std::string> HostName() {
  std::wstring name(256, L'\0');
  DWORD size = static_cast<DWORD>(name.size());
  if (!::GetComputerNameExW(ComputerNamePhysicalDnsHostname, name.data(), &size)) {
    if (::GetLastError() != ERROR_MORE_DATA) return Win32Error("hostname", "", ::GetLastError());
    name.resize(size);
    if (!::GetComputerNameExW(ComputerNamePhysicalDnsHostname, name.data(), &size)) {
      return Win32Error("hostname", "", ::GetLastError());
    }
  }
  name.resize(size);
  return Narrow(name);
}

}  // namespace platform
