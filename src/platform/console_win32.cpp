#include <windows.h>

#include "platform/console.hpp"

namespace platform {
namespace {

// Whether `handle` reaches a file, pipe or console. A GUI program started
// without redirection has none behind its standard output and error.
bool IsUsable(HANDLE handle) {
  return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
         ::GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

}  // namespace

void UseParentConsole() {
  // Access denied: the process shares its parent's console already.
  if (!::AttachConsole(ATTACH_PARENT_PROCESS) && ::GetLastError() != ERROR_ACCESS_DENIED) return;
  const bool output = IsUsable(::GetStdHandle(STD_OUTPUT_HANDLE));
  const bool error = IsUsable(::GetStdHandle(STD_ERROR_HANDLE));
  if (output && error) return;
  // Open for the rest of the process life, as standard handles are.
  HANDLE console =
      ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
  if (console == INVALID_HANDLE_VALUE) return;
  if (!output) ::SetStdHandle(STD_OUTPUT_HANDLE, console);
  if (!error) ::SetStdHandle(STD_ERROR_HANDLE, console);
}

}  // namespace platform
