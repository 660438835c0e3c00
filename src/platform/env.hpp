#pragma once

#include <string>

#include "base/error.hpp"

namespace platform {

// The value of the environment variable `name`; empty when it is unset.
std::string GetEnv(const std::string& name);

// Sets (or, for UnsetEnv, removes) an environment variable of this process.
base::Error SetEnv(const std::string& name, const std::string& value);
base::Error UnsetEnv(const std::string& name);

// The process's working directory, absolute.
base::Result<std::string> WorkingDirectory();

// Makes `dir` the process's working directory.
base::Error SetWorkingDirectory(const std::string& dir);

// `text` with its environment references expanded the Windows way: "%NAME%"
// becomes the variable's value, and a reference to a variable that is not set
// stays as written. On POSIX `text` unchanged: shells expand variables there.
std::string ExpandEnvironmentReferences(const std::string& text);

// The directory for temporary files: TMPDIR (POSIX) or the user's temporary
// directory (Windows), without a trailing separator; "/tmp" when unset on POSIX.
// The value is not checked for existence and may be relative.
std::string TempDirectory();

int ProcessId();

// The machine's host name as the network knows it.
base::Result<std::string> HostName();

}  // namespace platform
