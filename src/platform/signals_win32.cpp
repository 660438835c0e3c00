#include <windows.h>

#include <condition_variable>
#include <mutex>
#include <string>

#include "platform/signals.hpp"

namespace platform {
namespace {

// The console control handler runs on a thread of its own, so plain locking is
// allowed there.
struct Wakeups {
  std::mutex mu;
  std::condition_variable changed;
  int signals = 0;
  bool stop = false;
};

Wakeups& State() {
  static Wakeups* state = new Wakeups();  // used by the handler until exit
  return *state;
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: {
      std::lock_guard lock(State().mu);
      ++State().signals;
      State().changed.notify_all();
      return TRUE;
    }
    default:
      return FALSE;
  }
}

}  // namespace

base::Error CatchShutdownSignals() {
  static std::once_flag once;
  static base::Error result;
  std::call_once(once, [] {
    State();
    if (!SetConsoleCtrlHandler(OnConsoleEvent, TRUE)) {
      result = base::Error::Make("SetConsoleCtrlHandler failed: error " +
                                 std::to_string(GetLastError()));
    }
  });
  return result;
}

bool WaitForShutdownSignal() {
  std::unique_lock lock(State().mu);
  State().changed.wait(lock, [] { return State().signals > 0 || State().stop; });
  if (State().stop) {
    State().stop = false;
    return false;
  }
  --State().signals;
  return true;
}

void StopWaitingForShutdownSignal() {
  std::lock_guard lock(State().mu);
  State().stop = true;
  State().changed.notify_all();
}

}  // namespace platform
