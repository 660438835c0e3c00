#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "base/error.hpp"
#include "printer/config.hpp"
#include "service/http/http_server.hpp"
#include "service/tray.hpp"

namespace service {

// The command-line options with their defaults.
struct CommandLine {
  std::string addr = ":18080";
  // Whether the command line gave -addr.
  bool addr_given = false;
  std::string printer_config = "printer_config.json";
  std::string log_file = "zefran.log";
  // The size past which the log file makes way for a fresh one (0: never).
  std::size_t log_max_bytes = std::size_t{50} << 20;
  // Where every relative path resolves; empty: where the process was started.
  std::string workdir;
  // The browser origins to allow; empty: CORS_ALLOW_ORIGINS decides.
  std::string allowed_origins;
  // The printer of a configuration file created at start; empty: none.
  std::string initial_printer;
  // The printers' alignment corrections; empty: none.
  std::string alignment = printer::kAlignmentFileName;
  // The job journal's file; empty: no journal.
  std::string journal = "quorvel-journal.sqlite3";
  // How long the journal keeps each printed document's PDF bytes ("0": never).
  std::string journal_keep_pdf = "24h";
  // How long a printed job is followed before it counts as unknown ("0": not
  // followed).
  std::string job_follow_window = "10m";
  // How many jobs render at once (1 to kMaxRenderWorkers).
  std::size_t workers = kDefaultRenderWorkers;
  // How long a request's body may take to arrive after its head, and a reply to
  // be taken by the client; past either the connection is closed.
  std::string body_time_limit = "10s";
  std::string reply_time_limit = "30s";
  // How many jobs may wait to start at once (1 to kMaxWaitingJobs); past it a
  // new one is answered 503.
  std::size_t max_waiting_jobs = 256;
  // The bytes of replies held at once (written, not yet taken by their clients)
  // at which new jobs wait before they start.
  std::size_t reply_memory_limit = std::size_t{256} << 20;
};

// The most jobs -max-waiting-jobs lets wait.
constexpr std::size_t kMaxWaitingJobs = 100000;

// The most render workers -workers accepts.
constexpr std::size_t kMaxRenderWorkers = 256;

// The server's limits the command line sets; it must have been parsed.
ServerLimits ServerLimitsOf(const CommandLine& options);

// Parses the arguments after the program name into `*options`. Returns the exit
// status when the process must end now: 0 after a help request, 2 after a
// malformed command line (the usage has then been written to `err`); -1 otherwise.
int ParseCommandLine(const std::vector<std::string>& args, CommandLine* options, std::ostream& err);

// Makes `dir` the working directory, creating it and any missing parents first
// (owner-only permission bits on POSIX). On Windows "%NAME%" references in it are
// expanded first, so that one command line serves every user
// ("%LOCALAPPDATA%\\Quorvel").
base::Error EnterWorkingFolder(const std::string& dir);

// The printer configuration path for the rest of the process life: `value` when
// absolute, else made absolute against the working directory (unchanged when the
// working directory cannot be determined).
std::string ResolveConfigPath(const std::string& value);

// The job journal's path for the -journal option `value`: empty stays empty (no
// journal), an absolute path stays as it is, and a relative one is taken from
// the folder of the configuration file at `config_path`.
std::string ResolveJournalPath(const std::string& value, const std::string& config_path);

// The alignment file's path for the -alignment option `value`: empty stays empty
// (no corrections), an absolute path stays as it is, and a relative one is taken
// from the folder of the configuration file at `config_path`.
std::string ResolveAlignmentPath(const std::string& value, const std::string& config_path);

// Makes sure the configuration file exists (a missing one is created holding
// `initial_printer`), loads it and decides on the printer; every problem is
// reported with ShowStartupError and start-up goes on.
void PreparePrinterConfig(const std::string& config_path, bool service_mode,
                          const std::string& initial_printer = "");

// The printer decision on the start-up copy of the configuration: the
// ZEFRAN_PRINTER_NAME override, then either a printer is set, or service mode
// only logs how to set one, or `prompt` is called with `config_path` to ask the
// user. Never writes the file itself.
void DecidePrinter(printer::PrinterConfig startup_copy, bool service_mode,
                   const std::string& config_path,
                   const std::function<void(const std::string&)>& prompt);

// Reports a failure to serve, as ExplainServeFailure words it: the start-up
// error report, then "server error: ...".
void ReportServeFailure(const base::Error& error);

// How long a termination signal lets the requests in progress finish: their
// replies are sent, each job's record committed before it, and what still runs
// after that is cut off.
inline constexpr std::chrono::seconds kShutdownGrace{5};

// Closes the server on the first interrupt or termination signal, from a thread
// of its own; later signals are ignored and no longer end the process.
class ShutdownWatcher {
 public:
  explicit ShutdownWatcher(std::function<void()> close_server);
  ~ShutdownWatcher();  // stops waiting for a signal
  ShutdownWatcher(const ShutdownWatcher&) = delete;
  ShutdownWatcher& operator=(const ShutdownWatcher&) = delete;

 private:
  std::thread waiter_;
};

// Serves `server` on a thread of its own and calls `on_failure` when serving ends
// with an error (an end caused by Close is no failure).
class BackgroundServer : public StoppableServer {
 public:
  BackgroundServer(HttpServer& server, std::function<void(const base::Error&)> on_failure);
  ~BackgroundServer() override;  // waits for serving to end: Close first
  BackgroundServer(const BackgroundServer&) = delete;
  BackgroundServer& operator=(const BackgroundServer&) = delete;

  void Close() override;
  void WaitStopped() override;

 private:
  HttpServer& server_;
  std::mutex mu_;
  std::condition_variable stopped_changed_;
  bool stopped_ = false;
  std::thread serving_;
};

}  // namespace service
