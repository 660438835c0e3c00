#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/error.hpp"
#include "service/handler.hpp"
#include "service/origins.hpp"

namespace service {

// Why a request cannot become a WebSocket connection, and the HTTP status that
// says so.
struct HandshakeRefusal {
  int status = 400;
  std::string reason;
  HeaderList headers;  // for the reply, besides the usual ones
};

// Checks that `request` is a WebSocket handshake (GET, Connection "upgrade",
// Upgrade "websocket", version 13, a key) from an origin the service answers: no
// Origin at all, or one `origins` allows.
std::optional<HandshakeRefusal> CheckWebSocketHandshake(const Request& request,
                                                        const AllowedOrigins& origins);

using HostNameSource = std::function<base::Result<std::string>()>;

// The /pcname WebSocket: says the computer's host name as soon as the connection
// opens and again for every message the page sends, until the page goes away.
std::shared_ptr<Handler> NewWsHandler(std::shared_ptr<const AllowedOrigins> origins);
std::shared_ptr<Handler> NewWsHandler(std::shared_ptr<const AllowedOrigins> origins,
                                      HostNameSource host_name);

}  // namespace service
