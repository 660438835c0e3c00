#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "service/http/frame_relabeller.hpp"
#include "service/http/net.hpp"

namespace service {

// The byte stream under a WebSocket connection, between the TCP stream and the
// WebSocket layer.
// - Reading: first the bytes the client sent after its handshake, which the HTTP
//   session had already read, then the TCP stream; every frame passes the
//   FrameRelabeller on its way in.
// - Writing: the handshake reply goes out without the Server header the
//   WebSocket layer adds to it; everything after it passes unchanged.
class WebSocketTransport {
 public:
  using next_layer_type = TcpStream;
  using executor_type = next_layer_type::executor_type;

  WebSocketTransport(TcpStream stream, std::string already_read);

  executor_type get_executor() noexcept { return next_.get_executor(); }
  next_layer_type& next_layer() noexcept { return next_; }
  const next_layer_type& next_layer() const noexcept { return next_; }

  template <typename MutableBuffers, typename ReadHandler>
  auto async_read_some(const MutableBuffers& buffers, ReadHandler&& handler) {
    return net::async_initiate<ReadHandler, void(beast::error_code, std::size_t)>(
        [this](auto done, const MutableBuffers& into) { StartRead(std::move(done), into); },
        handler, buffers);
  }

  template <typename ConstBuffers, typename WriteHandler>
  auto async_write_some(const ConstBuffers& buffers, WriteHandler&& handler) {
    if (handshake_sent_)
      return next_.async_write_some(buffers, std::forward<WriteHandler>(handler));
    return net::async_initiate<WriteHandler, void(beast::error_code, std::size_t)>(
        [this](auto done, const ConstBuffers& from) { StartHandshakeWrite(std::move(done), from); },
        handler, buffers);
  }

 private:
  template <typename Done, typename MutableBuffers>
  void StartRead(Done done, const MutableBuffers& into) {
    auto executor = net::get_associated_executor(done, get_executor());
    if (settled_ > 0) {
      std::size_t n = net::buffer_copy(into, net::buffer(inbox_.data(), settled_));
      inbox_.erase(inbox_.begin(), inbox_.begin() + static_cast<std::ptrdiff_t>(n));
      settled_ -= n;
      net::post(executor, beast::bind_front_handler(std::move(done), beast::error_code(), n));
      return;
    }
    std::size_t held = inbox_.size();
    inbox_.resize(held + kReadChunk);
    next_.async_read_some(
        net::buffer(inbox_.data() + held, kReadChunk),
        net::bind_executor(executor, [this, into, held, done = std::move(done)](
                                         beast::error_code ec, std::size_t n) mutable {
          inbox_.resize(held + n);
          if (ec) {
            std::move(done)(ec, std::size_t{0});
            return;
          }
          settled_ = relabeller_.Relabel(inbox_.data(), inbox_.size());
          StartRead(std::move(done), into);
        }));
  }

  template <typename Done, typename ConstBuffers>
  void StartHandshakeWrite(Done done, const ConstBuffers& from) {
    std::size_t size = net::buffer_size(from);
    handshake_ = WithoutServerHeader(beast::buffers_to_string(from));
    handshake_sent_ = true;
    auto executor = net::get_associated_executor(done, get_executor());
    net::async_write(next_, net::buffer(handshake_),
                     net::bind_executor(executor, [size, done = std::move(done)](
                                                      beast::error_code ec, std::size_t) mutable {
                       std::move(done)(ec, ec ? std::size_t{0} : size);
                     }));
  }

  // `head` without its Server header lines.
  static std::string WithoutServerHeader(std::string head);

  static constexpr std::size_t kReadChunk = 4096;

  TcpStream next_;
  std::vector<unsigned char> inbox_;  // read, not yet taken by the WebSocket layer
  std::size_t settled_ = 0;           // how many of inbox_ have been relabelled
  FrameRelabeller relabeller_;
  bool handshake_sent_ = false;
  std::string handshake_;
};

template <typename TeardownHandler>
void async_teardown(beast::role_type role, WebSocketTransport& stream, TeardownHandler&& handler) {
  beast::async_teardown(role, stream.next_layer(), std::forward<TeardownHandler>(handler));
}

}  // namespace service
