#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "platform/connection_owner.hpp"
#include "platform/posix_error.hpp"
#include "platform/proc_net_tcp.hpp"
#include "platform/socket_diag_posix.hpp"
#include "platform/socket_holder_posix.hpp"

namespace platform {
namespace {

constexpr const char* kTcpTables[] = {"/proc/net/tcp", "/proc/net/tcp6"};

// The whole of a /proc file, whose size reads as 0 until read.
base::Result<std::string> ReadProcFile(const char* path) {
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return ErrnoError("open", path, errno);
  std::string text;
  char buffer[16384];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int err = errno;
      ::close(fd);
      return ErrnoError("read", path, err);
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

// The client's row in /proc/net/tcp for an IPv4 client, else in
// /proc/net/tcp6 (an IPv6 one, or an IPv6 socket that reached an IPv4 address).
base::Result<std::optional<ProcTcpRow>> FindProcRow(const IpEndpoint& client,
                                                    const IpEndpoint& server) {
  for (const char* path : kTcpTables) {
    base::Result<std::string> table = ReadProcFile(path);
    if (!table.ok()) {
      // A kernel without IPv6 has no tcp6 table.
      if (table.error().kind() == base::ErrorKind::kNotFound && path != kTcpTables[0]) break;
      return table.error();
    }
    if (std::optional<ProcTcpRow> row = FindProcTcpRow(table.value(), client, server)) return row;
  }
  return std::optional<ProcTcpRow>();
}

// The client's socket, asked of the socket diagnostics, else (where they
// cannot be asked) read from /proc. A connection in TIME_WAIT has no owner left.
base::Result<std::optional<ProcTcpRow>> FindRow(const IpEndpoint& client,
                                                const IpEndpoint& server) {
  base::Result<std::optional<ProcTcpRow>> row = DiagnoseTcpSocket(client, server);
  if (!row.ok()) row = FindProcRow(client, server);
  if (row.ok() && row.value() && row.value()->state == kTcpTimeWait) {
    return std::optional<ProcTcpRow>();
  }
  return row;
}

class ProcConnectionOwners : public ConnectionOwners {
 public:
  ProcConnectionOwners() {
    ProcessUser self;
    self.pid = static_cast<std::uint32_t>(::getpid());
    self.user = std::to_string(::geteuid());
    self_ = self;
  }

  // The row's uid is the client socket's creator's, kept also once the client
  // has closed it, so a request sent before closing is judged like any other.
  ClientLookup FindClient(const IpEndpoint& client, const IpEndpoint& server) override {
    ClientLookup lookup;
    base::Result<std::optional<ProcTcpRow>> row = FindRow(client, server);
    if (!row.ok()) {
      lookup.outcome = ClientLookup::Outcome::kFailed;
      lookup.reason = row.error().message();
    } else if (!row.value()) {
      lookup.outcome = ClientLookup::Outcome::kGone;
    } else {
      lookup.outcome = ClientLookup::Outcome::kFound;
      lookup.client.user = std::to_string(row.value()->uid);
      lookup.client_socket = row.value()->inode;
    }
    return lookup;
  }

  void FindProcess(const IpEndpoint& client, const IpEndpoint& server,
                   ProcessUser& owner) override {
    base::Result<std::optional<ProcTcpRow>> row = FindRow(client, server);
    if (!row.ok() || !row.value() || row.value()->inode == 0) return;
    owner.pid = FindSocketHolder(row.value()->inode);
  }

  const base::Result<ProcessUser>& Self() const override { return self_; }

 private:
  base::Result<ProcessUser> self_ = ProcessUser{};
};

}  // namespace

std::unique_ptr<ConnectionOwners> SystemConnectionOwners() {
  return std::make_unique<ProcConnectionOwners>();
}

}  // namespace platform
