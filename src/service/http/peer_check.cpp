#include "service/http/peer_check.hpp"

#include <utility>

#include "base/log.hpp"
#include "service/peer_decision.hpp"

namespace service {

platform::IpEndpoint ToIpEndpoint(const tcp::endpoint& endpoint) {
  net::ip::address address = endpoint.address();
  if (address.is_v4()) return platform::IpEndpoint::V4(address.to_v4().to_bytes(), endpoint.port());
  return platform::IpEndpoint::V6(address.to_v6().to_bytes(), endpoint.port());
}

PeerCheck::PeerCheck(std::unique_ptr<platform::ConnectionOwners> owners)
    : owners_(std::move(owners)) {}

PeerCheck::Verdict PeerCheck::Admit(const tcp::endpoint& local, const tcp::endpoint& remote) {
  platform::IpEndpoint server = ToIpEndpoint(local);
  platform::IpEndpoint client = ToIpEndpoint(remote);
  // A peer on another machine has no process here to ask about.
  if (!client.IsLoopback() && client.address != server.address)
    return {.serve = true, .process = std::nullopt};
  platform::ClientLookup lookup = owners_->FindClient(client, server);
  const base::Result<platform::ProcessUser>& self = owners_->Self();
  if (lookup.outcome == platform::ClientLookup::Outcome::kFound && self.ok() &&
      !lookup.client.SameUserAs(self.value()) && !lookup.client.pid) {
    owners_->FindProcess(client, server, lookup.client);
  }
  PeerDecision decision = DecidePeer(lookup, self, client.Text());
  if (!decision.log.empty() && !(decision.log_once && std::exchange(told_not_reported_, true))) {
    base::Log(decision.log);
  }
  if (!decision.serve) return {};
  return {.serve = true, .process = lookup.client.pid, .socket = lookup.client_socket};
}

}  // namespace service
