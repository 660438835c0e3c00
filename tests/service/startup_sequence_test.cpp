#ifdef _WIN32
#include <windows.h>
#endif

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "base/log.hpp"
#include "platform/env.hpp"
#include "platform/fs.hpp"
#include "service/startup.hpp"

namespace service {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

constexpr const char* kPath = "/cfg/printer_config.json";

// Sets (or with nullptr removes) an environment variable for one test.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const char* value) : name_(std::move(name)) {
    if (value) {
      EXPECT_FALSE(platform::SetEnv(name_, value));
    } else {
      EXPECT_FALSE(platform::UnsetEnv(name_));
    }
  }
  ~ScopedEnv() { EXPECT_FALSE(platform::UnsetEnv(name_)); }

 private:
  std::string name_;
};

struct Decision {
  std::vector<std::string> log;
  std::vector<std::string> prompted;
};

Decision Decide(const std::string& stored, bool service_mode) {
  base::ScopedLogCapture log;
  printer::PrinterConfig copy;
  copy.printer_name = stored;
  std::vector<std::string> prompted;
  DecidePrinter(copy, service_mode, kPath,
                [&](const std::string& path) { prompted.push_back(path); });
  return {log.messages(), prompted};
}

TEST(DecidePrinterTest, AStoredPrinterIsKeptAsStored) {
  ScopedEnv env("ZEFRAN_PRINTER_NAME", nullptr);
  for (bool service_mode : {true, false}) {
    Decision d = Decide(" HP Laser ", service_mode);
    EXPECT_THAT(d.log, ElementsAre("loaded printer config: printer_name=\" HP Laser \"",
                                   "printer already configured:  HP Laser "));
    EXPECT_TRUE(d.prompted.empty());
  }
}

TEST(DecidePrinterTest, TheEnvironmentOverridesTheFileTrimmed) {
  ScopedEnv env("ZEFRAN_PRINTER_NAME", "  as_pdf\t");
  Decision d = Decide("", false);
  EXPECT_THAT(d.log, ElementsAre("using printer from ZEFRAN_PRINTER_NAME environment variable: "
                                 "\"as_pdf\"",
                                 "loaded printer config: printer_name=\"as_pdf\"",
                                 "printer already configured: as_pdf"));
  EXPECT_TRUE(d.prompted.empty());
}

TEST(DecidePrinterTest, ServiceModeWithoutPrinterOnlyExplains) {
  ScopedEnv env("ZEFRAN_PRINTER_NAME", "   ");
  Decision d = Decide(" \t", true);
  EXPECT_THAT(d.log,
              ElementsAreArray({"loaded printer config: printer_name=\" \\t\"",
                                "running as service, skipping GUI printer selection dialog",
                                "please configure printer_name in /cfg/printer_config.json or set "
                                "ZEFRAN_PRINTER_NAME environment variable"}));
  EXPECT_TRUE(d.prompted.empty());
}

TEST(DecidePrinterTest, DesktopModeWithoutPrinterAsksTheUser) {
  ScopedEnv env("ZEFRAN_PRINTER_NAME", nullptr);
  Decision d = Decide("", false);
  EXPECT_THAT(d.log, ElementsAre("loaded printer config: printer_name=\"\""));
  EXPECT_THAT(d.prompted, ElementsAre(kPath));
}

TEST(ResolveConfigPathTest, RelativePathsJoinTheWorkingDirectory) {
  std::string cwd = platform::WorkingDirectory().value();
#ifdef _WIN32
  const std::string absolute = "C:\\q\\printer_config.json";
  const std::string in_cwd = cwd + "\\printer_config.json";
#else
  const std::string absolute = "/etc/q/printer_config.json";
  const std::string in_cwd = cwd + "/printer_config.json";
#endif
  EXPECT_EQ(ResolveConfigPath(absolute), absolute);
  EXPECT_EQ(ResolveConfigPath("printer_config.json"), in_cwd);
  EXPECT_EQ(ResolveConfigPath("./conf/../printer_config.json"), in_cwd);
}

TEST(ParseCommandLineTest, FillsTheOptions) {
  CommandLine options;
  std::ostringstream err;
  EXPECT_EQ(ParseCommandLine(
                {"--addr=127.0.0.1:9", "-log-file", "", "-printer-config", "p.json", "-workdir",
                 "w", "-allowed-origins", "https://a.example", "-initial-printer", "Caja 1",
                 "-alignment", "a.json", "-workers", "12", "-log-max-size", "64KiB"},
                &options, err),
            -1);
  EXPECT_EQ(options.addr, "127.0.0.1:9");
  EXPECT_TRUE(options.addr_given);
  EXPECT_EQ(options.log_file, "");
  EXPECT_EQ(options.printer_config, "p.json");
  EXPECT_EQ(options.workdir, "w");
  EXPECT_EQ(options.allowed_origins, "https://a.example");
  EXPECT_EQ(options.initial_printer, "Caja 1");
  EXPECT_EQ(options.alignment, "a.json");
  EXPECT_EQ(options.workers, 12u);
  EXPECT_EQ(options.log_max_bytes, 64u * 1024);
  EXPECT_EQ(err.str(), "");
}

// The default address and the same address given count as different sources.
TEST(ParseCommandLineTest, TellsWhetherTheAddressWasGiven) {
  std::ostringstream err;
  CommandLine defaults;
  ASSERT_EQ(ParseCommandLine({"-log-file", "q.log"}, &defaults, err), -1);
  EXPECT_FALSE(defaults.addr_given);
  CommandLine given;
  ASSERT_EQ(ParseCommandLine({"-addr", ":18080"}, &given, err), -1);
  EXPECT_EQ(given.addr, defaults.addr);
  EXPECT_TRUE(given.addr_given);
}

TEST(ResolveAlignmentPathTest, BesideTheConfigurationUnlessAbsoluteOrEmpty) {
#ifdef _WIN32
  const std::string config = "C:\\q\\printer_config.json";
  const std::string absolute = "D:\\IT\\printer_alignment.json";
  const std::string beside = "C:\\q\\printer_alignment.json";
  const std::string nested = "C:\\q\\modelos\\hp.json";
#else
  const std::string config = "/q/printer_config.json";
  const std::string absolute = "/it/printer_alignment.json";
  const std::string beside = "/q/printer_alignment.json";
  const std::string nested = "/q/modelos/hp.json";
#endif
  EXPECT_EQ(ResolveAlignmentPath(CommandLine().alignment, config), beside);
  EXPECT_EQ(ResolveAlignmentPath(absolute, config), absolute);
  EXPECT_EQ(ResolveAlignmentPath(platform::JoinPath("modelos", "hp.json"), config), nested);
  EXPECT_EQ(ResolveAlignmentPath("", config), "");
}

TEST(EnterWorkingFolderTest, CreatesTheFolderAndMovesIntoIt) {
  const std::string before = platform::WorkingDirectory().value();
  const std::string root = platform::JoinPath(
      platform::TempDirectory(), "quorvel-workdir-" + std::to_string(platform::ProcessId()));
  const std::string folder = platform::JoinPath(platform::JoinPath(root, "Mu\u00f1oz"), "Quorvel");
  ASSERT_FALSE(EnterWorkingFolder(folder));
  const std::string now = platform::WorkingDirectory().value();
  ASSERT_FALSE(platform::SetWorkingDirectory(before));
  EXPECT_EQ(now, platform::AbsolutePath(folder).value());
  std::filesystem::remove_all(std::filesystem::path(std::u8string(root.begin(), root.end())));
}

#ifdef _WIN32
TEST(EnterWorkingFolderTest, ExpandsEnvironmentReferencesOnWindows) {
  const std::string before = platform::WorkingDirectory().value();
  ScopedEnv base("QUORVEL_TEST_BASE", platform::TempDirectory().c_str());
  const std::string name = "quorvel-expanded-" + std::to_string(platform::ProcessId());
  ASSERT_FALSE(EnterWorkingFolder("%QUORVEL_TEST_BASE%\\" + name));
  const std::string now = platform::WorkingDirectory().value();
  ASSERT_FALSE(platform::SetWorkingDirectory(before));
  EXPECT_EQ(now, platform::JoinPath(platform::TempDirectory(), name));
  ::RemoveDirectoryW(std::filesystem::path(std::u8string(now.begin(), now.end())).c_str());
}
#endif

TEST(ParseCommandLineTest, HelpAndErrorsGiveTheExitStatus) {
  const std::string usage =
      "Usage of quorvel:\n"
      "  -addr string\n    \tlisten address (default \":18080\")\n"
      "  -alignment string\n    \tpath to the printers' alignment JSON, beside the printer "
      "config when relative (empty: no alignment) (default \"printer_alignment.json\")\n"
      "  -allowed-origins string\n    \tcomma-separated browser origins to allow (empty: "
      "CORS_ALLOW_ORIGINS)\n"
      "  -body-time-limit string\n    \thow long a request's body may take to arrive after its "
      "head (default \"10s\")\n"
      "  -initial-printer string\n    \tprinter for a printer config created at startup\n"
      "  -job-follow-window string\n    \thow long a printed job is followed before it counts "
      "as unknown (0: not followed) (default \"10m\")\n"
      "  -journal string\n    \tpath to the job journal, beside the printer config when relative "
      "(empty: no journal) (default \"quorvel-journal.sqlite3\")\n"
      "  -journal-keep-pdf string\n    \thow long the journal keeps each document's PDF (0: "
      "never) (default \"24h\")\n"
      "  -log-file string\n    \tpath to log file (deletes old log on startup) (default "
      "\"zefran.log\")\n"
      "  -log-max-size string\n    \tlog size past which it is kept as .1 and started anew "
      "(bytes, KiB, MiB; 0: never) (default \"50MiB\")\n"
      "  -max-waiting-jobs string\n    \thow many jobs may wait to start; past it one is "
      "answered 503 (1-100000) (default \"256\")\n"
      "  -printer-config string\n    \tpath to printer config JSON (default "
      "\"printer_config.json\")\n"
      "  -reply-memory-limit string\n    \tbytes of replies not yet read by their clients at "
      "which new jobs wait (bytes, KiB, MiB) (default \"256MiB\")\n"
      "  -reply-time-limit string\n    \thow long a client may take to read a reply (default "
      "\"30s\")\n"
      "  -workdir string\n    \tworking directory for relative paths (created when missing)\n"
      "  -workers string\n    \thow many print jobs render at once (1-256) (default \"4\")\n";
  const struct {
    std::vector<std::string> args;
    int status;
    std::string output;
  } cases[] = {
      {{"-h"}, 0, usage},
      {{"-port", "1"}, 2, "flag provided but not defined: -port\n" + usage},
      {{"-log-file"}, 2, "flag needs an argument: -log-file\n" + usage},
      {{"-workers", "0"}, 2, "invalid value \"0\" for flag -workers\n" + usage},
      {{"-workers", "257"}, 2, "invalid value \"257\" for flag -workers\n" + usage},
      {{"-workers", "+2"}, 2, "invalid value \"+2\" for flag -workers\n" + usage},
      {{"-log-max-size", "5GB"}, 2, "invalid value \"5GB\" for flag -log-max-size\n" + usage},
      // A time limit of none would close every connection at once.
      {{"-body-time-limit", "0"}, 2, "invalid value \"0\" for flag -body-time-limit\n" + usage},
      {{"-reply-time-limit", "30"}, 2, "invalid value \"30\" for flag -reply-time-limit\n" + usage},
      {{"-max-waiting-jobs", "0"}, 2, "invalid value \"0\" for flag -max-waiting-jobs\n" + usage},
      {{"-reply-memory-limit", "0"},
       2,
       "invalid value \"0\" for flag -reply-memory-limit\n" + usage},
  };
  for (const auto& c : cases) {
    CommandLine options;
    std::ostringstream err;
    EXPECT_EQ(ParseCommandLine(c.args, &options, err), c.status);
    EXPECT_EQ(err.str(), c.output);
  }
}

TEST(ParseCommandLineTest, TimeLimitsReachTheServer) {
  CommandLine options;
  std::ostringstream err;
  ASSERT_EQ(
      ParseCommandLine({"-body-time-limit", "1500ms", "-reply-time-limit", "2m"}, &options, err),
      -1);
  ServerLimits limits = ServerLimitsOf(options);
  EXPECT_EQ(limits.body, std::chrono::milliseconds(1500));
  EXPECT_EQ(limits.reply, std::chrono::minutes(2));
  EXPECT_EQ(limits.head, std::chrono::seconds(5));
  EXPECT_EQ(ServerLimitsOf(CommandLine()).body, std::chrono::seconds(10));
  EXPECT_EQ(ServerLimitsOf(CommandLine()).reply, std::chrono::seconds(30));
}

TEST(ParseCommandLineTest, JobLimitsReachTheServer) {
  CommandLine options;
  std::ostringstream err;
  ASSERT_EQ(
      ParseCommandLine({"-max-waiting-jobs", "12", "-reply-memory-limit", "3MiB"}, &options, err),
      -1);
  EXPECT_EQ(ServerLimitsOf(options).waiting_jobs, 12u);
  EXPECT_EQ(ServerLimitsOf(options).reply_bytes, std::size_t{3} << 20);
  EXPECT_EQ(ServerLimitsOf(CommandLine()).waiting_jobs, 256u);
  EXPECT_EQ(ServerLimitsOf(CommandLine()).reply_bytes, std::size_t{256} << 20);
}

}  // namespace
}  // namespace service
