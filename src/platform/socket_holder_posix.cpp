#include "platform/socket_holder_posix.hpp"

#include <dirent.h>
#include <unistd.h>

#include <charconv>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>

namespace platform {
namespace {

bool IsNumber(const char* name) {
  if (*name == '\0') return false;
  for (; *name != '\0'; ++name) {
    if (*name < '0' || *name > '9') return false;
  }
  return true;
}

// The inode of the socket a descriptor's link text names ("socket:[INODE]").
std::optional<std::uint64_t> SocketInode(std::string_view link) {
  constexpr std::string_view kPrefix = "socket:[";
  if (!link.starts_with(kPrefix) || !link.ends_with(']')) return std::nullopt;
  std::uint64_t inode = 0;
  const char* first = link.data() + kPrefix.size();
  const char* last = link.data() + link.size() - 1;
  auto [end, ec] = std::from_chars(first, last, inode);
  if (ec != std::errc() || end != last) return std::nullopt;
  return inode;
}

// Adds process `pid`'s sockets to `holders`.
void AddSockets(const char* pid, std::unordered_map<std::uint64_t, std::uint32_t>& holders) {
  std::uint32_t number = 0;
  std::string_view name = pid;
  std::from_chars(name.data(), name.data() + name.size(), number);
  std::string dir_path = std::string("/proc/") + pid + "/fd";
  DIR* dir = ::opendir(dir_path.c_str());
  if (dir == nullptr) return;
  char target[64];
  while (dirent* entry = ::readdir(dir)) {
    if (!IsNumber(entry->d_name)) continue;
    std::string fd_path = dir_path + "/" + entry->d_name;
    ssize_t n = ::readlink(fd_path.c_str(), target, sizeof target);
    if (n <= 0) continue;
    if (auto inode = SocketInode(std::string_view(target, static_cast<std::size_t>(n)))) {
      holders.try_emplace(*inode, number);
    }
  }
  ::closedir(dir);
}

}  // namespace

std::unordered_map<std::uint64_t, std::uint32_t> ReadSocketHolders() {
  std::unordered_map<std::uint64_t, std::uint32_t> holders;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return holders;
  while (dirent* entry = ::readdir(proc)) {
    if (IsNumber(entry->d_name)) AddSockets(entry->d_name, holders);
  }
  ::closedir(proc);
  return holders;
}

std::optional<std::uint32_t> FindSocketHolder(std::uint64_t inode) {
  std::unordered_map<std::uint64_t, std::uint32_t> holders = ReadSocketHolders();
  auto found = holders.find(inode);
  if (found == holders.end()) return std::nullopt;
  return found->second;
}

}  // namespace platform
