#pragma once

#include <cstdint>
#include <memory>
#include <optional>

namespace platform {

// Which process holds each socket of this machine, for telling clients'
// connections apart by process where the TCP table names no process (Linux:
// the sockets' inodes, looked up among every process's open descriptors this
// process may read). The look through every process costs milliseconds, so it
// is taken in the background, and again only when asked for a socket it did
// not find, no sooner than kLookInterval after the last. Safe from any thread.
class SocketHolders {
 public:
  virtual ~SocketHolders() = default;

  // The process holding socket `inode` when the last look found it; nothing
  // otherwise, and then a new look is asked for.
  virtual std::optional<std::uint32_t> Holder(std::uint64_t inode) = 0;
};

// How soon after one look the next may be taken.
constexpr auto kSocketLookIntervalMs = 250;

// The system's own: the look through /proc on Linux; on Windows, where the TCP
// table names the process already, one that never finds any.
std::unique_ptr<SocketHolders> SystemSocketHolders();

}  // namespace platform
