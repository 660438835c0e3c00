#pragma once

// Helpers shared by the platform and printer tests: scratch directories, scoped
// environment changes and small fake programs.

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace testing_support {

// A fresh directory under the system's temporary directory, removed with all its
// content when the object goes away.
class TempDir {
 public:
  TempDir() {
    // A random name that create_directory claims only when it is new, like mkdtemp.
    std::random_device random;
    for (;;) {
      std::filesystem::path dir =
          std::filesystem::temp_directory_path() / ("quorvel-test-" + std::to_string(random()));
      if (std::filesystem::create_directory(dir)) {
        path_ = dir.string();
        return;
      }
    }
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Sets (or with nullopt unsets) an environment variable and restores the old
// value when destroyed.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
    if (const char* old = ::getenv(name_.c_str())) old_ = old;
    Apply(value);
  }
  ~ScopedEnv() { Apply(old_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  void Apply(const std::optional<std::string>& value) {
#ifdef _WIN32
    // An empty value removes the variable, from the process environment too.
    ::_putenv_s(name_.c_str(), value ? value->c_str() : "");
#else
    if (value) {
      ::setenv(name_.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
#endif
  }

  std::string name_;
  std::optional<std::string> old_;
};

// Changes the working directory and changes it back when destroyed.
class ScopedChdir {
 public:
  explicit ScopedChdir(const std::string& dir) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~ScopedChdir() {
    std::error_code ignored;
    std::filesystem::current_path(old_, ignored);
  }
  ScopedChdir(const ScopedChdir&) = delete;
  ScopedChdir& operator=(const ScopedChdir&) = delete;

 private:
  std::filesystem::path old_;
};

inline std::string GetEnvOr(const char* name, const std::string& fallback) {
  const char* value = ::getenv(name);
  return value == nullptr ? fallback : std::string(value);
}

inline void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// Writes an executable shell script at `path`.
inline void WriteScript(const std::string& path, const std::string& body) {
  WriteFile(path, "#!/bin/sh\n" + body);
  ::chmod(path.c_str(), 0755);
}

// A fake program that appends one line per argument, then "--", to `log` and
// exits with `status`, after printing `output` (which may use shell quoting).
// The record goes out in one write, so programs running at the same time never
// mix their lines. Only shell built-ins are used: PATH may hold nothing else.
inline void WriteRecordingScript(const std::string& path, const std::string& log, int status,
                                 const std::string& output = "") {
  WriteScript(path,
              "record=''\nfor a in \"$@\"; do record=\"$record$a\n\"; done\n"
              "printf '%s--\\n' \"$record\" >> '" +
                  log + "'\n" + output + "\nexit " + std::to_string(status) + "\n");
}

// The argument lists recorded by WriteRecordingScript fakes, one per run.
inline std::vector<std::vector<std::string>> ReadRecordedRuns(const std::string& log) {
  std::vector<std::vector<std::string>> runs;
  std::istringstream in(ReadWholeFile(log));
  std::vector<std::string> current;
  for (std::string line; std::getline(in, line);) {
    if (line == "--") {
      runs.push_back(current);
      current.clear();
    } else {
      current.push_back(line);
    }
  }
  return runs;
}

// File names in `dir`, sorted.
inline std::vector<std::string> ListDir(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace testing_support
