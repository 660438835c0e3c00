// Runs a program the way a command prompt does, for the tests of the Windows
// build: in a console of this host's own, which the program shares, so that a
// Ctrl+C reaches it as it reaches a program a user started by hand.
//
//   console_host.exe [--console] PROGRAM [ARGUMENTS...]
//
// By default the host makes a new console and the program's standard streams
// are the host's (the files or pipes the test gave it), so the test reads what
// it writes. With --console the program shares the host's own console (under
// wine, a terminal the test holds) and gets no standard streams at all, as a
// program started from an interactive command prompt. A Ctrl+C the host
// receives (wine turns SIGINT into one) is passed to every program of the
// console. The program ends when the host ends; the host exits with the
// program's exit status. PROGRAM may be a Linux path, which is read as a path on
// drive Z:.

#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/command_line_win32.hpp"

namespace {

constexpr int kUsageError = 125;
constexpr int kStartError = 126;

std::wstring WindowsPath(std::wstring path) {
  if (path.empty() || path[0] != L'/') return path;
  for (wchar_t& c : path) {
    if (c == L'/') c = L'\\';
  }
  return L"Z:" + path;
}

BOOL WINAPI PassCtrlCOn(DWORD event) {
  static LONG passed = 0;
  // The event sent here reaches this host too: pass on only the first one.
  if (event == CTRL_C_EVENT && ::InterlockedExchange(&passed, 1) == 0) {
    ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
  }
  return TRUE;
}

HANDLE Inheritable(DWORD which) {
  HANDLE handle = ::GetStdHandle(which);
  HANDLE copy = nullptr;
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE ||
      !::DuplicateHandle(::GetCurrentProcess(), handle, ::GetCurrentProcess(), &copy, 0, TRUE,
                         DUPLICATE_SAME_ACCESS)) {
    return nullptr;
  }
  return copy;
}

// A job that ends the program when the last handle on it, the host's, goes.
HANDLE KillOnCloseJob() {
  HANDLE job = ::CreateJobObjectW(nullptr, nullptr);
  if (job == nullptr) return nullptr;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  ::SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  return job;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  int first = 1;
  bool own_console = true;
  if (argc > 1 && std::wstring(argv[1]) == L"--console") {
    own_console = false;
    first = 2;
  }
  if (first >= argc) {
    std::fputs("usage: console_host.exe [--console] PROGRAM [ARGUMENTS...]\n", stderr);
    return kUsageError;
  }
  std::wstring line;
  platform::AppendQuotedArgument(&line, WindowsPath(argv[first]));
  for (int i = first + 1; i < argc; ++i) platform::AppendQuotedArgument(&line, argv[i]);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  if (own_console) {
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = Inheritable(STD_INPUT_HANDLE);
    startup.hStdOutput = Inheritable(STD_OUTPUT_HANDLE);
    startup.hStdError = Inheritable(STD_ERROR_HANDLE);
  }
  if (own_console) {
    ::FreeConsole();
    if (!::AllocConsole()) return kStartError;
  }
  ::SetConsoleCtrlHandler(PassCtrlCOn, TRUE);

  HANDLE job = KillOnCloseJob();
  PROCESS_INFORMATION process{};
  // Detached, as Windows starts a GUI program from a console: it must attach to
  // the console itself (wine would attach it on its own otherwise).
  if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, own_console,
                        CREATE_SUSPENDED | DETACHED_PROCESS, nullptr, nullptr, &startup,
                        &process)) {
    return kStartError;
  }
  if (job != nullptr) ::AssignProcessToJobObject(job, process.hProcess);
  ::ResumeThread(process.hThread);
  ::CloseHandle(process.hThread);
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = kStartError;
  ::GetExitCodeProcess(process.hProcess, &status);
  return static_cast<int>(status);
}
