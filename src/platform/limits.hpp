#pragma once

#include "base/error.hpp"

namespace platform {

// Lets the process hold as many open files and connections as the system allows
// it: on POSIX the soft open-file limit is raised to the hard limit (at most
// 65,536); on Windows, where sockets have no such limit, nothing changes.
base::Error RaiseOpenFileLimit();

}  // namespace platform
