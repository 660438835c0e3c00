#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/env.hpp"
#include "platform/posix_error.hpp"

namespace platform {

std::string GetEnv(const std::string& name) {
  const char* value = ::getenv(name.c_str());
  return value == nullptr ? std::string() : std::string(value);
}

base::Error SetEnv(const std::string& name, const std::string& value) {
  if (::setenv(name.c_str(), value.c_str(), 1) != 0) return ErrnoError("setenv", name, errno);
  return base::Error();
}

base::Error UnsetEnv(const std::string& name) {
  if (::unsetenv(name.c_str()) != 0) return ErrnoError("unsetenv", name, errno);
  return base::Error();
}

base::Result<std::string> WorkingDirectory() {
  std::string buffer(PATH_MAX, '\0');
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return ErrnoError("getwd", "", errno);
    buffer.resize(buffer.size() * 2);
  }
  buffer.resize(std::char_traits<char>::length(buffer.c_str()));
  return buffer;
}

base::Error SetWorkingDirectory(const std::string& dir) {
  if (::chdir(dir.c_str()) != 0) return ErrnoError("chdir", dir, errno);
  return base::Error();
}

std::string ExpandEnvironmentReferences(const std::string& text) { return text; }

std::string TempDirectory() {
  std::string dir = GetEnv("TMPDIR");
  if (dir.empty()) return "/tmp";
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

int ProcessId() { return static_cast<int>(::getpid()); }

base::Result<std::string> HostName() {
  char name[HOST_NAME_MAX + 1] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return ErrnoError("gethostname", "", errno);
  return std::string(name);
}

}  // namespace platform
