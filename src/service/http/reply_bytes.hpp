#pragma once

#include <string>

#include "service/handler.hpp"

namespace service {

// How a reply goes out on its connection.
struct ReplyFraming {
  bool head_request = false;  // a HEAD request: the length is sent, the body is not
  unsigned version = 11;      // the request's HTTP version, 10 or 11
  bool keep_alive = true;     // the connection stays open after the reply
};

// The bytes of `response` on the wire: an HTTP/1.1 status line, the handler's
// headers in their order, Date when the handler set none, Content-Length unless
// the status has no body, and Connection "close" when the connection ends after
// it (or "keep-alive" to an HTTP/1.0 client when it stays open).
std::string ReplyBytes(Response response, const ReplyFraming& framing);

// The current time as an HTTP Date value, "Mon, 21 Dec 2026 05:45:27 GMT".
std::string HttpDate();

}  // namespace service
