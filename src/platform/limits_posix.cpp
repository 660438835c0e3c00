#include <sys/resource.h>
#include <unistd.h>

#ifdef __linux__
#include <sched.h>
#endif
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <cerrno>
#include <thread>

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

std::optional<std::size_t> OpenFileLimit() {
  struct rlimit limit = {};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
    return std::nullopt;
  }
  return static_cast<std::size_t>(limit.rlim_cur);
}

std::size_t UsableProcessors() {
#ifdef __linux__
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof(set), &set) == 0) {
    int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<std::size_t>(count);
  }
#endif
  unsigned count = std::thread::hardware_concurrency();
  return count > 0 ? count : 1;
}

void HoldFreedMemory() {
#ifdef __GLIBC__
  // Blocks up to the largest a job makes stay in the heaps rather than being
  // mapped and unmapped each time, and free memory at a heap's top stays up to a
  // bound. (A thread's heap keeps that much even after ReleaseFreeMemory, which
  // shrinks only the main heap's top.)
  constexpr int kMapAbove = 64 << 20;
  constexpr int kTrimAbove = 16 << 20;
  ::mallopt(M_MMAP_THRESHOLD, kMapAbove);
  ::mallopt(M_TRIM_THRESHOLD, kTrimAbove);
#endif
}

void ReleaseFreeMemory() {
#ifdef __GLIBC__
  ::malloc_trim(0);
#endif
}

}  // namespace platform
