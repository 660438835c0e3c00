#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/error.hpp"
#include "service/http/net.hpp"
#include "service/http/peer_check.hpp"

namespace service {

class ServerCore;

// Accepts connections and starts an HTTP session for each one the server's
// PeerCheck admits, asked before a byte is read (another user's process's
// connection is closed at once), spreading them over the server's I/O
// contexts. While the connection table is full it accepts no more: it first
// closes the connection that has waited longest for its next request, and when
// there is none it waits for a connection to go.
class Listener : public std::enable_shared_from_this<Listener> {
 public:
  Listener(ServerCore& core, net::io_context& context);

  // Binds and listens on `address` (host:port as ParseListenAddress reads it).
  // Errors read like "listen tcp 127.0.0.1:80: bind: address already in use".
  base::Error Listen(const std::string& address);
  // The port it listens on, once Listen succeeded (the one the system chose for
  // port 0).
  std::uint16_t Port() const;
  // Starts accepting.
  void Run();
  // Stops accepting and closes the listening socket, then calls `closed`.
  // Safe from any thread.
  void Close(std::function<void()> closed);

 private:
  void DoAccept();
  void OnAccept(const beast::error_code& ec, Socket socket);
  void DoRetryLater();
  // Whether the server's PeerCheck admits the connection on `socket`, and
  // the client's process when known.
  PeerCheck::Verdict Admit(const Socket& socket);
  // Makes room for one more connection, or arranges for DoAccept to run again
  // once there is room; false when nothing may be accepted yet.
  bool MakeRoom();

  ServerCore& core_;
  net::io_context& context_;
  tcp::acceptor acceptor_;
  net::steady_timer retry_;
  bool closed_ = false;
};

}  // namespace service
