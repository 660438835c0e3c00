#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>

namespace platform {

// The first process found holding the socket whose inode is `inode` (a
// descriptor under /proc/PID/fd that links to "socket:[INODE]"), among the
// processes whose descriptors this process may read: all of them for root, its
// own user's otherwise. Nothing when none is found. Reads every process's
// descriptors, so it is for the rare case (a refusal to log), not for every
// connection.
std::optional<std::uint32_t> FindSocketHolder(std::uint64_t inode);

// Every socket found among those processes' descriptors, by inode, with the
// first process found holding it. Reads every process's descriptors.
std::unordered_map<std::uint64_t, std::uint32_t> ReadSocketHolders();

}  // namespace platform
