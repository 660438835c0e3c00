#include "platform/socket_holders.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <thread>

#include "platform/socket_holder_posix.hpp"
#include "platform/unique_fd_posix.hpp"

namespace platform {
namespace {

using namespace std::chrono_literals;

// The inode of the socket `fd` is, as /proc/PID/fd links name it.
std::uint64_t InodeOf(int fd) {
  struct stat info {};
  EXPECT_EQ(::fstat(fd, &info), 0);
  return info.st_ino;
}

TEST(SocketHoldersTest, FindsTheProcessHoldingASocket) {
  UniqueFd socket(::socket(AF_INET, SOCK_STREAM, 0));
  ASSERT_TRUE(socket.Valid());
  const std::uint64_t inode = InodeOf(socket.Get());
  const auto pid = static_cast<std::uint32_t>(::getpid());

  auto holders = ReadSocketHolders();
  ASSERT_TRUE(holders.contains(inode));
  EXPECT_EQ(holders.at(inode), pid);

  // The first ask of a socket opened since the last look finds nothing and
  // asks for a look; a later ask finds it.
  std::unique_ptr<SocketHolders> system = SystemSocketHolders();
  EXPECT_EQ(system->Holder(inode), std::nullopt);
  std::optional<std::uint32_t> found;
  for (int i = 0; i < 500 && !found; ++i) {
    std::this_thread::sleep_for(10ms);
    found = system->Holder(inode);
  }
  EXPECT_EQ(found, pid);
  EXPECT_EQ(system->Holder(InodeOf(socket.Get()) + (std::uint64_t{1} << 40)), std::nullopt);
}

}  // namespace
}  // namespace platform
