#include "service/http/websocket_transport.hpp"

#include <boost/beast/core/string.hpp>

namespace service {

WebSocketTransport::WebSocketTransport(TcpStream stream, std::string already_read)
    : next_(std::move(stream)), inbox_(already_read.begin(), already_read.end()) {
  settled_ = relabeller_.Relabel(inbox_.data(), inbox_.size());
}

std::string WebSocketTransport::WithoutServerHeader(std::string head) {
  const beast::string_view kName = "server:";
  std::size_t end = head.find("\r\n\r\n");
  std::size_t line = head.find("\r\n");
  while (line != std::string::npos && line < end) {
    std::size_t start = line + 2;
    std::size_t next = head.find("\r\n", start);
    if (beast::iequals(beast::string_view(head).substr(start, kName.size()), kName)) {
      head.erase(start, next - start + 2);
      end = head.find("\r\n\r\n");
      next = line;
    }
    line = next;
  }
  return head;
}

}  // namespace service
