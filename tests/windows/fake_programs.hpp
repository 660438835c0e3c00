#pragma once

// Installing the fake program (fake_program.cpp) under the names of the Windows
// programs the service starts, and reading back what its runs recorded.

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace windows_testing {

// A path from UTF-8 text, and back: std::filesystem reads plain strings in the
// ANSI code page on Windows.
inline std::filesystem::path Utf8Path(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string Utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// The fake program, built beside the test programs.
inline std::filesystem::path FakeProgram() {
  std::wstring self(MAX_PATH, L'\0');
  self.resize(::GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
  return std::filesystem::path(self).parent_path() / "quorvel_fake_program.exe";
}

// Waiting forever instead of exiting, for InstallFake.
inline constexpr int kNeverExit = -1;

// Puts the fake at `path`: each run appends its arguments to `record`, writes
// `output` to standard output, waits `wait_ms` milliseconds (kNeverExit: ever)
// and exits with `status`.
inline void InstallFake(const std::filesystem::path& path, const std::filesystem::path& record,
                        int status, const std::string& output = "", int wait_ms = 0) {
  std::filesystem::copy_file(FakeProgram(), path,
                             std::filesystem::copy_options::overwrite_existing);
  std::ofstream(std::filesystem::path(path.native() + L".fake"), std::ios::binary)
      << Utf8(record) << "\n"
      << status << " " << wait_ms << "\n"
      << output;
}

struct FakeRun {
  std::vector<std::string> args;
  std::map<std::string, uint64_t> files;  // arguments naming a file then: its size
  bool console_window = false;            // whether the run had a console window
};

// The runs recorded in `record`, oldest first.
inline std::vector<FakeRun> ReadRuns(const std::filesystem::path& record) {
  std::vector<FakeRun> runs;
  std::ifstream in(record, std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    nlohmann::json run = nlohmann::json::parse(line);
    runs.push_back({run["args"].get<std::vector<std::string>>(),
                    run["files"].get<std::map<std::string, uint64_t>>(),
                    run["console_window"].get<bool>()});
  }
  return runs;
}

}  // namespace windows_testing
