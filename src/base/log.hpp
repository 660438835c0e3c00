#pragma once

#include <fmt/format.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.hpp"

namespace base {

// Writes one whole line "YYYY/MM/DD HH:MM:SS message" (local time) to the process
// log. Safe from any thread: lines from different threads never interleave.
// Until SetLogFile succeeds, the log goes to standard error.
void Log(std::string_view message);

template <typename... Args>
void Logf(fmt::format_string<Args...> format, Args&&... args) {
  Log(fmt::format(format, std::forward<Args>(args)...));
}

// Holds back the flushing of the lines the calling thread logs while it lives:
// they are written to the log's outputs in order with every other thread's
// lines, and reach the file at the next FlushLog, at the end of the outermost
// hold on this thread, or with the next line another thread logs unheld. For a
// job that logs many lines and only needs them in the file before it answers.
// Without a hold, every line is flushed as it is logged.
class HeldLogFlush {
 public:
  HeldLogFlush();
  ~HeldLogFlush();
  HeldLogFlush(const HeldLogFlush&) = delete;
  HeldLogFlush& operator=(const HeldLogFlush&) = delete;
};

// Flushes every line logged so far to the log's outputs.
void FlushLog();

// Makes the log file at `path` (created or truncated) the log's output, followed
// by standard output when `copy_to_stdout` is set. On error the outputs stay.
Error SetLogFile(const std::string& path, bool copy_to_stdout);

// Collects the messages (without the date prefix) logged while it lives; for tests.
class ScopedLogCapture {
 public:
  ScopedLogCapture();
  ~ScopedLogCapture();
  ScopedLogCapture(const ScopedLogCapture&) = delete;
  ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;

  std::vector<std::string> messages() const;
  bool Contains(std::string_view message) const;
};

}  // namespace base
