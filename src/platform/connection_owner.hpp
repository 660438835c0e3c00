#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/error.hpp"
#include "platform/ip_endpoint.hpp"

namespace platform {

// The user a process runs as, and the process when known.
struct ProcessUser {
  std::optional<std::uint32_t> pid;
  // The decimal uid on POSIX, the token's user SID ("S-1-5-21-...") on Windows.
  std::string user;
  // Windows: the logon session the process belongs to.
  std::optional<std::uint32_t> session;

  // Same user, and on Windows same session too.
  bool SameUserAs(const ProcessUser& other) const {
    return user == other.user && session == other.session;
  }
  // "pid 42, uid 1000"; "pid 42, user S-1-5-21-1-2-3-1001, session 2"; the pid
  // reads "unknown" when not known.
  std::string Describe() const;
};

// What the system's TCP table says about the client end of an accepted
// connection.
struct ClientLookup {
  enum class Outcome {
    // `client` holds the owner.
    kFound,
    // The table holds no live socket at the client's end: the client has gone.
    kGone,
    // This system's table names no owners at all (it names none for this
    // service's own end of the connection either): `reason` says so.
    kNotReported,
    // The table or the owner could not be read: `reason` says why; `client.pid`
    // is set when the process was found but not its user.
    kFailed,
  };
  Outcome outcome = Outcome::kFailed;
  ProcessUser client;
  std::string reason;
  // The client socket's inode where the table gives it (Linux), for finding
  // its process later (SocketHolders); 0 otherwise.
  std::uint64_t client_socket = 0;
};

// Finds the processes at the client end of this machine's TCP connections.
class ConnectionOwners {
 public:
  virtual ~ConnectionOwners() = default;

  // The owner of the socket at `client` that is connected to `server` (both
  // as the service's end of the connection sees them). Reads the system's
  // table each time; takes well under a millisecond on a workstation.
  virtual ClientLookup FindClient(const IpEndpoint& client, const IpEndpoint& server) = 0;
  // Fills in `owner.pid` when FindClient leaves it out because it costs more
  // to find (Linux: a scan of every process's open files), as far as this
  // process may see; left unset otherwise.
  virtual void FindProcess(const IpEndpoint& client, const IpEndpoint& server,
                           ProcessUser& owner) = 0;
  // This process's own user, as FindClient reports a client's.
  virtual const base::Result<ProcessUser>& Self() const = 0;
};

// The system's own: /proc/net/tcp and /proc/net/tcp6 on Linux, the TCP table
// with owning process ids and the process tokens on Windows.
std::unique_ptr<ConnectionOwners> SystemConnectionOwners();

}  // namespace platform
