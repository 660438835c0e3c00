#include "service/http/websocket_session.hpp"

#include <utility>

#include "service/http/server_core.hpp"

namespace service {
namespace {

namespace websocket = boost::beast::websocket;

base::Error ErrorOf(const beast::error_code& ec) { return base::Error::Make(ec.message()); }

}  // namespace

WebSocketSession::WebSocketSession(ServerCore& core, ConnectionTable::Id id, TcpStream stream,
                                   std::string already_read,
                                   http::request<http::empty_body> request,
                                   std::shared_ptr<WebSocketConversation> conversation)
    : core_(core),
      id_(id),
      ws_(std::move(stream), std::move(already_read)),
      request_(std::move(request)),
      conversation_(std::move(conversation)) {}

WebSocketSession::~WebSocketSession() { CloseSocket(); }

void WebSocketSession::Start() {
  // The server is being torn down: the connection goes with it.
  if (!core_.connections().Upgrade(id_, weak_from_this())) {
    CloseSocket();
    return;
  }
  beast::get_lowest_layer(ws_).expires_never();
  ws_.set_option(websocket::stream_base::timeout{websocket::stream_base::none(),
                                                 websocket::stream_base::none(), false});
  ws_.read_message_max(0);
  ws_.text(true);
  ws_.async_accept(request_,
                   [self = shared_from_this()](beast::error_code ec) { self->OnAccept(ec); });
}

void WebSocketSession::Shut() {
  net::post(beast::get_lowest_layer(ws_).get_executor(),
            [self = shared_from_this()] { self->CloseSocket(); });
}

void WebSocketSession::Evict() { core_.connections().Declined(); }

void WebSocketSession::OnAccept(beast::error_code ec) {
  if (ec) {
    conversation_->HandshakeFailed(ErrorOf(ec));
    CloseSocket();
    return;
  }
  base::Result<std::string> text = conversation_->Opened();
  if (!text.ok()) {
    CloseSocket();
    return;
  }
  text_ = std::move(text).value();
  ++answers_due_;
  DoWrite();
  DoRead();
}

// Reads frame by frame into a small buffer, so a message of any size is counted
// without being held; pings and the peer's close are answered while reading.
void WebSocketSession::DoRead() {
  ws_.async_read_some(
      net::buffer(read_buffer_),
      [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnRead(ec); });
}

void WebSocketSession::OnRead(beast::error_code ec) {
  if (ec) {
    CloseSocket();
    return;
  }
  if (ws_.is_message_done()) {
    ++answers_due_;
    DoWrite();
  }
  DoRead();
}

void WebSocketSession::DoWrite() {
  // One write at a time; the socket may have been closed by a failed read.
  if (writing_ || answers_due_ == 0 || closed_) return;
  writing_ = true;
  ws_.async_write(
      net::buffer(text_),
      [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnWrite(ec); });
}

void WebSocketSession::OnWrite(beast::error_code ec) {
  writing_ = false;
  --answers_due_;
  bool first = !greeted_;
  greeted_ = true;
  if (ec && first) {
    conversation_->FirstSendFailed(ErrorOf(ec));
    CloseSocket();
    return;
  }
  DoWrite();
}

void WebSocketSession::CloseSocket() {
  // Shut by the server's teardown, by a failed read or write, or by the end.
  if (closed_) return;
  closed_ = true;
  beast::error_code ignored;
  beast::get_lowest_layer(ws_).socket().close(ignored);
  core_.connections().Remove(id_);
}

}  // namespace service
