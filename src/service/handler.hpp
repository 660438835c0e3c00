#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.hpp"

namespace service {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// The head of a request as it arrived; the body is read through the Exchange.
struct Request {
  std::string method;          // exactly as sent ("GET", "post", ...)
  std::string target;          // the request target as sent
  std::string path;            // the target's path, percent-decoded, without the query
  HeaderList headers;          // in the order received
  std::string remote_address;  // the peer as "address:port"

  // The first value of header `name` (letter case ignored); empty when absent.
  std::string Header(std::string_view name) const;
  // Every value of header `name`, in order.
  std::vector<std::string> HeaderValues(std::string_view name) const;
};

// The reply a handler builds. The server adds Content-Length and Date.
struct Response {
  int status = 200;
  HeaderList headers;
  std::string body;

  // Sets header `name` to `value`, replacing every earlier value of it.
  void SetHeader(std::string_view name, std::string value);
  // The value of header `name`; empty when absent.
  std::string Header(std::string_view name) const;
  bool HasHeader(std::string_view name) const;
};

// The endpoint's side of a WebSocket connection on which the server says one text
// when the connection opens and says it again in answer to every data message.
// Calls come one at a time, from the server's threads; none may block for long.
class WebSocketConversation {
 public:
  virtual ~WebSocketConversation() = default;
  // The handshake could not be completed; the connection is gone.
  virtual void HandshakeFailed(const base::Error& error) = 0;
  // The connection is open: the text to say, or an error to close it unsaid.
  virtual base::Result<std::string> Opened() = 0;
  // Saying the text the first time failed; the connection is closed.
  virtual void FirstSendFailed(const base::Error& error) = 0;
};

// One request in progress and the means to answer it. It is answered once, by
// Send or AcceptWebSocket, from any thread; an exchange dropped unanswered sends
// its response() as it stands.
class Exchange {
 public:
  virtual ~Exchange() = default;
  virtual const Request& request() const = 0;
  virtual Response& response() = 0;

  // Sends response(). Calls after the first answer do nothing.
  virtual void Send() = 0;

  // Reads the request body, at most `limit` bytes: a longer body is cut there and
  // the rest is left unread. Blocks, so it must not be called from Handler::Serve.
  virtual base::Result<std::string> ReadBody(std::size_t limit) = 0;

  // Completes a WebSocket handshake (the caller has checked the request) and
  // hands the connection over to `conversation`. Closing the server later leaves
  // the connection open.
  virtual void AcceptWebSocket(std::shared_ptr<WebSocketConversation> conversation) = 0;
};

// Serves requests. Serve runs on one of the server's I/O threads and must not
// block: blocking work moves to a thread of its own, taking the exchange along.
class Handler {
 public:
  virtual ~Handler() = default;
  virtual void Serve(std::shared_ptr<Exchange> exchange) = 0;
};

}  // namespace service
