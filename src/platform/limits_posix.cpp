#include <sys/resource.h>

#include <cerrno>

#include "platform/limits.hpp"
#include "platform/posix_error.hpp"

namespace platform {
namespace {

// Enough for every connection a workstation's browser could open; a bound keeps
// anything that walks the descriptor table quick.
constexpr rlim_t kWantedOpenFiles = 65536;

}  // namespace

base::Error RaiseOpenFileLimit() {
  struct rlimit limit = {};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return ErrnoError("getrlimit", "", errno);
  rlim_t wanted = limit.rlim_max == RLIM_INFINITY || limit.rlim_max > kWantedOpenFiles
                      ? kWantedOpenFiles
                      : limit.rlim_max;
  if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur >= wanted) return base::Error();
  limit.rlim_cur = wanted;
  if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return ErrnoError("setrlimit", "", errno);
  return base::Error();
}

}  // namespace platform
