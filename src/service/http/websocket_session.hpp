#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include <boost/beast/websocket.hpp>

#include "service/handler.hpp"
#include "service/http/connection_table.hpp"
#include "service/http/net.hpp"
#include "service/http/websocket_transport.hpp"

namespace service {

class ServerCore;

// One WebSocket connection from its handshake on: says the conversation's text
// when it opens and again for every data message, answers pings and the peer's
// close, and ends with its peer. Runs on its connection's I/O thread.
class WebSocketSession : public Connection, public std::enable_shared_from_this<WebSocketSession> {
 public:
  // Takes over the connection `id` of the server's table with its stream, the
  // bytes read after the handshake and the handshake request itself.
  WebSocketSession(ServerCore& core, ConnectionTable::Id id, TcpStream stream,
                   std::string already_read, http::request<http::empty_body> request,
                   std::shared_ptr<WebSocketConversation> conversation);
  ~WebSocketSession() override;

  // Completes the handshake. On the connection's thread.
  void Start();
  void Shut() override;
  // A WebSocket is never idle between requests: it is not evicted.
  void Evict() override;

 private:
  void OnAccept(beast::error_code ec);
  void DoRead();
  void OnRead(beast::error_code ec);
  void DoWrite();
  void OnWrite(beast::error_code ec);
  void CloseSocket();

  ServerCore& core_;
  ConnectionTable::Id id_;
  boost::beast::websocket::stream<WebSocketTransport> ws_;
  http::request<http::empty_body> request_;
  const std::shared_ptr<WebSocketConversation> conversation_;
  std::string text_;
  char read_buffer_[1024];
  std::size_t answers_due_ = 0;
  bool writing_ = false;
  bool greeted_ = false;
  bool closed_ = false;
};

}  // namespace service
