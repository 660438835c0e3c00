#include "service/startup.hpp"

#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "base/log.hpp"
#include "base/log_value.hpp"
#include "base/unicode.hpp"
#include "platform/env.hpp"
#include "platform/fs.hpp"
#include "platform/signals.hpp"
#include "service/byte_size.hpp"
#include "service/duration.hpp"
#include "service/flags.hpp"
#include "service/printer_selection.hpp"
#include "service/startup_error.hpp"

namespace service {
namespace {

// A -workers value: a whole number from 1 to kMaxRenderWorkers, digits only.
// A count in decimal digits alone, from 1 to `most`.
std::optional<std::size_t> ParseCount(const std::string& text, std::size_t most) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  std::size_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::size_t>(c - '0');
  }
  if (value < 1 || value > most) return std::nullopt;
  return value;
}

// Whether `value` of flag `name` is a duration, and one of some time unless
// `zero_allowed`; says why not on `err` otherwise.
bool CheckDuration(const char* name, const std::string& value, bool zero_allowed,
                   const FlagSet& flags, std::ostream& err) {
  base::Result<std::chrono::milliseconds> duration = ParseDuration(value);
  if (duration.ok() && (zero_allowed || duration.value().count() > 0)) return true;
  err << "invalid value \"" << value << "\" for flag -" << name << "\n" << flags.Usage();
  return false;
}

}  // namespace

int ParseCommandLine(const std::vector<std::string>& args, CommandLine* options,
                     std::ostream& err) {
  FlagSet flags("quorvel");
  const std::string* addr = flags.String("addr", options->addr, "listen address");
  const std::string* printer_config =
      flags.String("printer-config", options->printer_config, "path to printer config JSON");
  const std::string* log_file =
      flags.String("log-file", options->log_file, "path to log file (deletes old log on startup)");
  const std::string* log_max_size =
      flags.String("log-max-size", "50MiB",
                   "log size past which it is kept as .1 and started anew (bytes, KiB, MiB; 0: "
                   "never)");
  const std::string* workdir = flags.String(
      "workdir", options->workdir, "working directory for relative paths (created when missing)");
  const std::string* allowed_origins =
      flags.String("allowed-origins", options->allowed_origins,
                   "comma-separated browser origins to allow (empty: CORS_ALLOW_ORIGINS)");
  const std::string* initial_printer =
      flags.String("initial-printer", options->initial_printer,
                   "printer for a printer config created at startup");
  const std::string* alignment =
      flags.String("alignment", options->alignment,
                   "path to the printers' alignment JSON, beside the printer config when relative "
                   "(empty: no alignment)");
  const std::string* journal =
      flags.String("journal", options->journal,
                   "path to the job journal, beside the printer config when relative (empty: no "
                   "journal)");
  const std::string* journal_keep_pdf =
      flags.String("journal-keep-pdf", options->journal_keep_pdf,
                   "how long the journal keeps each document's PDF (0: never)");
  const std::string* job_follow_window =
      flags.String("job-follow-window", options->job_follow_window,
                   "how long a printed job is followed before it counts as unknown (0: not "
                   "followed)");
  const std::string* workers = flags.String("workers", std::to_string(options->workers),
                                            "how many print jobs render at once (1-256)");
  const std::string* body_time_limit =
      flags.String("body-time-limit", options->body_time_limit,
                   "how long a request's body may take to arrive after its head");
  const std::string* reply_time_limit = flags.String("reply-time-limit", options->reply_time_limit,
                                                     "how long a client may take to read a reply");
  const std::string* max_waiting_jobs =
      flags.String("max-waiting-jobs", std::to_string(options->max_waiting_jobs),
                   "how many jobs may wait to start; past it one is answered 503 (1-100000)");
  const std::string* reply_memory_limit =
      flags.String("reply-memory-limit", "256MiB",
                   "bytes of replies not yet read by their clients at which new jobs wait "
                   "(bytes, KiB, MiB)");
  switch (flags.Parse(args, err)) {
    case FlagSet::Outcome::kHelp:
      return 0;
    case FlagSet::Outcome::kError:
      return 2;
    case FlagSet::Outcome::kParsed:
      break;
  }
  options->addr = *addr;
  options->addr_given = flags.IsSet("addr");
  options->printer_config = *printer_config;
  options->log_file = *log_file;
  options->workdir = *workdir;
  options->allowed_origins = *allowed_origins;
  options->initial_printer = *initial_printer;
  options->alignment = *alignment;
  options->journal = *journal;
  options->journal_keep_pdf = *journal_keep_pdf;
  options->job_follow_window = *job_follow_window;
  std::optional<std::size_t> worker_count = ParseCount(*workers, kMaxRenderWorkers);
  if (!worker_count) {
    err << "invalid value \"" << *workers << "\" for flag -workers\n" << flags.Usage();
    return 2;
  }
  options->workers = *worker_count;
  std::optional<std::size_t> log_max_bytes = ParseByteSize(*log_max_size);
  if (!log_max_bytes) {
    err << "invalid value \"" << *log_max_size << "\" for flag -log-max-size\n" << flags.Usage();
    return 2;
  }
  options->log_max_bytes = *log_max_bytes;
  std::optional<std::size_t> waiting = ParseCount(*max_waiting_jobs, kMaxWaitingJobs);
  if (!waiting) {
    err << "invalid value \"" << *max_waiting_jobs << "\" for flag -max-waiting-jobs\n"
        << flags.Usage();
    return 2;
  }
  options->max_waiting_jobs = *waiting;
  std::optional<std::size_t> reply_bytes = ParseByteSize(*reply_memory_limit);
  if (!reply_bytes || *reply_bytes == 0) {
    err << "invalid value \"" << *reply_memory_limit << "\" for flag -reply-memory-limit\n"
        << flags.Usage();
    return 2;
  }
  options->reply_memory_limit = *reply_bytes;
  options->body_time_limit = *body_time_limit;
  options->reply_time_limit = *reply_time_limit;
  if (!CheckDuration("journal-keep-pdf", options->journal_keep_pdf, true, flags, err) ||
      !CheckDuration("job-follow-window", options->job_follow_window, true, flags, err) ||
      !CheckDuration("body-time-limit", options->body_time_limit, false, flags, err) ||
      !CheckDuration("reply-time-limit", options->reply_time_limit, false, flags, err)) {
    return 2;
  }
  return -1;
}

ServerLimits ServerLimitsOf(const CommandLine& options) {
  ServerLimits limits;
  limits.body = ParseDuration(options.body_time_limit).value();
  limits.reply = ParseDuration(options.reply_time_limit).value();
  limits.waiting_jobs = options.max_waiting_jobs;
  limits.reply_bytes = options.reply_memory_limit;
  return limits;
}

base::Error EnterWorkingFolder(const std::string& dir) {
  const std::string expanded = platform::ExpandEnvironmentReferences(dir);
  if (base::Error err = platform::MakeDirs(expanded, 0700)) return err;
  return platform::SetWorkingDirectory(expanded);
}

std::string ResolveConfigPath(const std::string& value) {
  if (platform::IsAbsolute(value)) return value;
  base::Result<std::string> absolute = platform::AbsolutePath(value);
  return absolute.ok() ? absolute.value() : value;
}

void PreparePrinterConfig(const std::string& config_path, bool service_mode,
                          const std::string& initial_printer) {
  if (base::Error err = printer::EnsurePrinterConfigFile(config_path, initial_printer)) {
    ShowStartupError("failed to ensure printer config file", err);
  } else {
    base::Logf("printer config file ready: {}", config_path);
  }
  base::Result<printer::PrinterConfig> loaded = printer::LoadConfig(config_path);
  if (!loaded.ok()) {
    ShowStartupError("failed to load printer config", loaded.error());
    return;
  }
  DecidePrinter(std::move(loaded).value(), service_mode, config_path,
                [](const std::string& path) { PromptPrinterSelection(path); });
}

void DecidePrinter(printer::PrinterConfig startup_copy, bool service_mode,
                   const std::string& config_path,
                   const std::function<void(const std::string&)>& prompt) {
  if (printer::ApplyPrinterOverride(platform::GetEnv("ZEFRAN_PRINTER_NAME"), startup_copy)) {
    base::Logf("using printer from ZEFRAN_PRINTER_NAME environment variable: {}",
               base::QuoteForLog(startup_copy.printer_name));
  }
  base::Logf("loaded printer config: printer_name={}",
             base::QuoteForLog(startup_copy.printer_name));
  if (!base::TrimSpace(startup_copy.printer_name).empty()) {
    base::Logf("printer already configured: {}", base::CutForLog(startup_copy.printer_name));
    return;
  }
  if (service_mode) {
    base::Log("running as service, skipping GUI printer selection dialog");
    base::Logf(
        "please configure printer_name in {} or set ZEFRAN_PRINTER_NAME "
        "environment variable",
        config_path);
    return;
  }
  prompt(config_path);
}

void ReportServeFailure(const base::Error& error) {
  base::Error explained = ExplainServeFailure(error);
  ShowStartupError("server error", explained);
  base::Logf("server error: {}", explained.message());
}

ShutdownWatcher::ShutdownWatcher(std::function<void()> close_server) {
  if (base::Error err = platform::CatchShutdownSignals()) {
    base::Logf("failed to watch shutdown signals: {}", err.message());
    return;
  }
  waiter_ = std::thread([close = std::move(close_server)] {
    if (!platform::WaitForShutdownSignal()) return;
    base::Log("shutdown signal received, closing server");
    close();
  });
}

ShutdownWatcher::~ShutdownWatcher() {
  if (!waiter_.joinable()) return;
  platform::StopWaitingForShutdownSignal();
  waiter_.join();
}

BackgroundServer::BackgroundServer(HttpServer& server,
                                   std::function<void(const base::Error&)> on_failure)
    : server_(server) {
  serving_ = std::thread([this, on_failure = std::move(on_failure)] {
    if (base::Error err = server_.ListenAndServe()) on_failure(err);
    std::lock_guard lock(mu_);
    stopped_ = true;
    stopped_changed_.notify_all();
  });
}

BackgroundServer::~BackgroundServer() { serving_.join(); }

void BackgroundServer::Close() { server_.Close(); }

void BackgroundServer::WaitStopped() {
  std::unique_lock lock(mu_);
  stopped_changed_.wait(lock, [this] { return stopped_; });
}

std::string ResolveAlignmentPath(const std::string& value, const std::string& config_path) {
  if (value.empty() || platform::IsAbsolute(value)) return value;
  return platform::JoinPath(platform::DirName(config_path), value);
}

std::string ResolveJournalPath(const std::string& value, const std::string& config_path) {
  if (value.empty() || platform::IsAbsolute(value)) return value;
  return platform::JoinPath(platform::DirName(config_path), value);
}

}  // namespace service
