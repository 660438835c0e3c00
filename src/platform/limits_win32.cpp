#include <malloc.h>

#include <thread>

#include "platform/limits.hpp"

namespace platform {

base::Error RaiseOpenFileLimit() { return base::Error(); }

std::optional<std::size_t> OpenFileLimit() { return std::nullopt; }

std::size_t UsableProcessors() {
  unsigned count = std::thread::hardware_concurrency();
  return count > 0 ? count : 1;
}

void HoldFreedMemory() {}

void ReleaseFreeMemory() { _heapmin(); }

}  // namespace platform
