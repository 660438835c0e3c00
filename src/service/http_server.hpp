#pragma once

#include <memory>
#include <string>

#include "base/error.hpp"
#include "service/handler.hpp"

namespace service {

// An HTTP/1.1 server with keep-alive and WebSocket upgrades. A request's head
// must arrive within 5 seconds of the connection opening (or, on a kept-alive
// connection, of its first byte); nothing else has a time limit. Requests are
// served on a few I/O threads, each connection on its own strand, so a slow
// client holds up no other.
class HttpServer {
 public:
  // `address` is host:port as for a listener: ":18080" (every interface),
  // "127.0.0.1:18080", "[::1]:0", "localhost:8080".
  HttpServer(std::string address, std::shared_ptr<Handler> handler);
  // Closes the server and every connection, WebSocket ones included.
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Listens and serves until Close. Returns no error after Close (also when
  // Close came first), or the error that kept it from serving, such as
  // "listen tcp :18080: bind: address already in use".
  base::Error ListenAndServe();

  // Closes the listeners and every open HTTP connection at once, cutting off
  // requests in progress; upgraded WebSocket connections stay open. Safe more
  // than once and from any thread.
  void Close();

 private:
  struct Core;
  std::shared_ptr<Core> core_;
};

}  // namespace service
