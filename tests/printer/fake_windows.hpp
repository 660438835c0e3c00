#pragma once

// A scratch world for the Windows printing chain: PATH holds only a directory
// of fake programs (shell scripts that record their arguments), the program
// variables are unset, and temporary files go to a directory of their own.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/testing.hpp"

namespace printer {

class FakeWindowsTest : public ::testing::Test {
 protected:
  FakeWindowsTest() { std::filesystem::create_directory(spool_); }

  // A fake program `name` on PATH that records its arguments, prints `output`
  // (a shell command such as "printf 'A\\r\\n'") and exits with `status`.
  std::string AddProgram(const std::string& name, int status = 0, const std::string& output = "") {
    const std::string path = bin_ / name;
    testing_support::WriteRecordingScript(path, runs_, status, output);
    return path;
  }

  // The recorded argument lists once there are `count` of them (programs started
  // in the background may take a moment); gives up after ten seconds.
  std::vector<std::vector<std::string>> WaitForRuns(std::size_t count) {
    for (int i = 0; i < 1000; ++i) {
      std::vector<std::vector<std::string>> runs = testing_support::ReadRecordedRuns(runs_);
      if (runs.size() >= count) return runs;
      ::usleep(10000);
    }
    return testing_support::ReadRecordedRuns(runs_);
  }

  std::vector<std::vector<std::string>> Runs() { return testing_support::ReadRecordedRuns(runs_); }

  std::vector<std::string> SpoolFiles() { return testing_support::ListDir(spool_); }

  testing_support::TempDir bin_;
  testing_support::TempDir work_;
  const std::string runs_ = work_ / "runs";
  const std::string spool_ = work_ / "spool";
  testing_support::ScopedEnv path_{"PATH", bin_.path()};
  testing_support::ScopedEnv tmpdir_{"TMPDIR", spool_};
  testing_support::ScopedEnv sumatra_{"ZEFRAN_SUMATRA_PDF", std::nullopt};
  testing_support::ScopedEnv adobe_{"ZEFRAN_ADOBE_PDF", std::nullopt};
  testing_support::ScopedEnv system_root_{"SystemRoot", std::nullopt};
  testing_support::ScopedEnv windir_{"WINDIR", std::nullopt};
};

}  // namespace printer
