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

// The directory for temporary files: TMPDIR (POSIX) or the user's temporary
// directory (Windows), without a trailing separator; "/tmp" when unset on POSIX.
// The value is not checked for existence and may be relative.
std::string TempDirectory();

int ProcessId();

// The machine's host name as the network knows it.
base::Result<std::string> HostName();

}  // namespace platform
