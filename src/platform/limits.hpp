#pragma once

#include <cstddef>
#include <optional>

#include "base/error.hpp"

namespace platform {

// Lets the process hold as many open files and connections as the system allows
// it: on POSIX the soft open-file limit is raised to the hard limit (at most
// 65,536); on Windows, where sockets have no such limit, nothing changes.
base::Error RaiseOpenFileLimit();

// How many files and sockets the process may hold open at once: the soft
// open-file limit on POSIX; nothing on Windows or when the limit is unbounded.
std::optional<std::size_t> OpenFileLimit();

// How many processors this process may run on (its affinity, where the system
// has one); at least 1.
std::size_t UsableProcessors();

// Lets the allocator keep the memory a task frees for the tasks after it,
// instead of handing it back to the system at once and faulting it in again for
// the next one. ReleaseFreeMemory gives it back. Process-wide; call it once, at
// start.
void HoldFreedMemory();

// Hands memory the allocator holds but no longer uses back to the system, so
// that the process shrinks after a burst of work. Takes a moment; call it when
// idle.
void ReleaseFreeMemory();

}  // namespace platform
