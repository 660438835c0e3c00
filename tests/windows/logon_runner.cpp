// Starts what the machine's Run key holds under a name, the way Windows starts
// it when a user logs on, for the tests of the installer:
//
//   logon_runner.exe NAME
//
// The value of HKLM\Software\Microsoft\Windows\CurrentVersion\Run\NAME is the
// command line (environment references expanded when the value is of the
// expandable kind); the program starts on its own, with no console and no
// standard streams of this runner's, in the system folder. Prints the new
// process's id and exits; exits with 1 when the value is missing or the program
// cannot be started.

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

bool ReadRunValue(const wchar_t* name, std::wstring* command) {
  DWORD type = 0;
  DWORD size = 0;
  if (::RegGetValueW(HKEY_LOCAL_MACHINE, kRunKey, name,
                     RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, &type, nullptr,
                     &size) != ERROR_SUCCESS) {
    return false;
  }
  std::wstring raw(size / sizeof(wchar_t), L'\0');
  if (::RegGetValueW(HKEY_LOCAL_MACHINE, kRunKey, name,
                     RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, &type, raw.data(),
                     &size) != ERROR_SUCCESS) {
    return false;
  }
  raw.resize(wcsnlen(raw.c_str(), raw.size()));
  if (type != REG_EXPAND_SZ) {
    *command = raw;
    return true;
  }
  const DWORD expanded_size = ::ExpandEnvironmentStringsW(raw.c_str(), nullptr, 0);
  command->assign(expanded_size, L'\0');
  ::ExpandEnvironmentStringsW(raw.c_str(), command->data(), expanded_size);
  command->resize(wcsnlen(command->c_str(), command->size()));
  return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fputs("usage: logon_runner.exe NAME\n", stderr);
    return 2;
  }
  std::wstring command;
  if (!ReadRunValue(argv[1], &command)) {
    std::fputs("no such Run value\n", stderr);
    return 1;
  }
  wchar_t system_dir[MAX_PATH] = {};
  ::GetSystemDirectoryW(system_dir, MAX_PATH);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr,
                        system_dir, &startup, &process)) {
    std::fprintf(stderr, "cannot start: error %lu\n", ::GetLastError());
    return 1;
  }
  std::printf("%lu\n", process.dwProcessId);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return 0;
}
