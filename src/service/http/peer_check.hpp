#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/connection_owner.hpp"
#include "service/http/net.hpp"

namespace service {

// Decides, for each accepted connection, whether its client may be served: a
// client on another machine always is; one on this machine (over loopback, or
// to this machine's own address) only when its process runs as this service's
// user (see DecidePeer), so that one signed-in user's pages never reach another
// user's copy. Refusals are logged.
class PeerCheck {
 public:
  explicit PeerCheck(std::unique_ptr<platform::ConnectionOwners> owners);

  // What Admit says of a connection.
  struct Verdict {
    bool serve = false;
    // The client's process, when the system's table names it.
    std::optional<std::uint32_t> process;
    // The client's socket, where the table gives it (see
    // platform::SocketHolders); 0 otherwise.
    std::uint64_t socket = 0;
  };

  // Whether to serve the connection whose ends, as this service sees them, are
  // `local` and `remote`. Reads the system's TCP table for a local client.
  // One call at a time.
  Verdict Admit(const tcp::endpoint& local, const tcp::endpoint& remote);

 private:
  std::unique_ptr<platform::ConnectionOwners> owners_;
  bool told_not_reported_ = false;
};

// The endpoint as the platform's tables hold it.
platform::IpEndpoint ToIpEndpoint(const tcp::endpoint& endpoint);

}  // namespace service
