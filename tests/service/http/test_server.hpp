#pragma once

#include <boost/asio.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "service/handler.hpp"
#include "service/http/http_server.hpp"

// A server under test on a loopback port and a raw client to talk to it: the
// one harness of the transport's tests.
namespace service::testing {

namespace net = boost::asio;
using tcp = net::ip::tcp;

inline bool Connects(const tcp::endpoint& endpoint) {
  net::io_context io;
  tcp::socket socket(io);
  boost::system::error_code ec;
  socket.connect(endpoint, ec);
  return !ec;
}

// Whether `endpoint` accepts a connection within five seconds.
inline bool ConnectsSoon(const tcp::endpoint& endpoint) {
  for (int i = 0; i < 500; ++i) {
    if (Connects(endpoint)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// A handler made of a function, so each test says what its server does.
class FunctionHandler : public Handler {
 public:
  using ServeFunction = std::function<void(std::shared_ptr<Exchange>)>;
  explicit FunctionHandler(ServeFunction serve) : serve_(std::move(serve)) {}
  void Serve(std::shared_ptr<Exchange> exchange) override { serve_(std::move(exchange)); }

 private:
  ServeFunction serve_;
};

// A server on a loopback port the system chooses, serving on a thread of its own
// from construction (which waits until it listens) until it goes; closed then, so
// that a failed check never leaves the test waiting.
class RunningServer {
 public:
  explicit RunningServer(std::function<void(std::shared_ptr<Exchange>)> serve,
                         ServerLimits limits = {},
                         std::size_t render_workers = kDefaultRenderWorkers)
      : server_(
            "127.0.0.1:0", std::make_shared<FunctionHandler>(std::move(serve)),
            [this](uint16_t port) { bound_.set_value(port); }, limits, render_workers) {
    std::future<uint16_t> bound = bound_.get_future();
    served_ = std::async(std::launch::async, [this] { return server_.ListenAndServe(); });
    if (bound.wait_for(std::chrono::seconds(10)) == std::future_status::ready) port_ = bound.get();
  }
  ~RunningServer() { server_.Close(); }

  tcp::endpoint Endpoint() const { return {net::ip::make_address("127.0.0.1"), port_}; }
  // The port it listens on; 0 when it did not listen within 10 s.
  uint16_t port() const { return port_; }
  HttpServer& server() { return server_; }
  // What ListenAndServe returned, waiting at most 10 s; nullopt when it still runs.
  std::optional<base::Error> Served() {
    if (served_.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      return std::nullopt;
    }
    return served_.get();
  }

 private:
  std::promise<uint16_t> bound_;
  uint16_t port_ = 0;
  HttpServer server_;
  std::future<base::Error> served_;
};

// A raw client whose every read has a time limit.
class Client {
 public:
  explicit Client(const tcp::endpoint& endpoint) { socket_.connect(endpoint); }

  void Write(const std::string& bytes) { net::write(socket_, net::buffer(bytes)); }
  // Says it sends nothing more (a FIN), still reading what comes.
  void ShutdownSend() { socket_.shutdown(tcp::socket::shutdown_send); }
  // Writes what it can; the error when the peer has gone.
  boost::system::error_code TryWrite(const std::string& bytes) {
    boost::system::error_code ec;
    net::write(socket_, net::buffer(bytes), ec);
    return ec;
  }

  // Reads until `done` holds for what was received, the peer closes, or `limit`
  // passes. Returns everything received so far.
  const std::string& ReadUntil(
      const std::function<bool(const std::string&)>& done,
      std::chrono::steady_clock::duration limit = std::chrono::seconds(10)) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done(received_) && !closed_) {
      bool completed = false;
      socket_.async_read_some(net::buffer(chunk_),
                              [&](boost::system::error_code ec, std::size_t n) {
                                completed = true;
                                if (ec) {
                                  closed_ = true;
                                  close_error_ = ec;
                                } else {
                                  received_.append(chunk_, n);
                                }
                              });
      io_.restart();
      io_.run_until(deadline);
      if (!completed) {
        socket_.cancel();
        io_.restart();
        io_.run();
        closed_ = false;
        break;
      }
    }
    return received_;
  }

  // Reads until `count` whole responses are in.
  const std::string& ReadResponses(int count) {
    return ReadUntil([count](const std::string& data) { return CountResponses(data) >= count; });
  }

  // Waits for the peer to close the connection; false when it stays open.
  bool WaitClosed(std::chrono::steady_clock::duration limit = std::chrono::seconds(10)) {
    ReadUntil([](const std::string&) { return false; }, limit);
    return closed_;
  }

  bool closed() const { return closed_; }
  // How the connection ended: end of file for a clean close, or a reset.
  boost::system::error_code close_error() const { return close_error_; }

  static int CountResponses(const std::string& data) {
    int count = 0;
    std::size_t at = 0;
    for (;;) {
      std::size_t head_end = data.find("\r\n\r\n", at);
      if (head_end == std::string::npos) return count;
      std::string head = data.substr(at, head_end - at);
      std::size_t length = 0;
      std::size_t field = head.find("Content-Length: ");
      if (field != std::string::npos) length = std::stoul(head.substr(field + 16));
      if (head.starts_with("HTTP/1.1 1")) length = 0;
      if (data.size() < head_end + 4 + length) return count;
      at = head_end + 4 + length;
      ++count;
    }
  }

 private:
  net::io_context io_;
  tcp::socket socket_{io_};
  char chunk_[4096];
  std::string received_;
  bool closed_ = false;
  boost::system::error_code close_error_;
};

}  // namespace service::testing
