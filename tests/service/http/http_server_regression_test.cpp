#include <gtest/gtest.h>
#include <boost/asio.hpp>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "service/http_server.hpp"

namespace service {
namespace {

namespace net = boost::asio;
using tcp = net::ip::tcp;
using namespace std::chrono_literals;

class NoHandler : public Handler {
 public:
  void Serve(std::shared_ptr<Exchange>) override {}
};

// A loopback port that was free a moment ago.
tcp::endpoint FreeLoopbackEndpoint() {
  net::io_context io;
  tcp::acceptor probe(io, tcp::endpoint(net::ip::make_address("127.0.0.1"), 0));
  return probe.local_endpoint();
}

bool Connects(const tcp::endpoint& endpoint) {
  net::io_context io;
  tcp::socket socket(io);
  boost::system::error_code ec;
  socket.connect(endpoint, ec);
  return !ec;
}

// Whether `endpoint` accepts a connection within five seconds.
bool ConnectsSoon(const tcp::endpoint& endpoint) {
  for (int i = 0; i < 500; ++i) {
    if (Connects(endpoint)) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

// A server on a loopback port that was free, serving on a thread of its own;
// closed when it goes, so that a failed check never leaves the test waiting.
struct ServingServer {
  ~ServingServer() { server.Close(); }

  const tcp::endpoint endpoint = FreeLoopbackEndpoint();
  HttpServer server{"127.0.0.1:" + std::to_string(endpoint.port()), std::make_shared<NoHandler>()};
  std::future<base::Error> served =
      std::async(std::launch::async, [this] { return server.ListenAndServe(); });
};

// Once ListenAndServe has returned after Close, the port refuses connections.
// Serving used to end as soon as Close was called, while the listener's own
// closing still waited for an I/O thread, so a client could still connect.
TEST(HttpServerRegression, NothingConnectsOnceServingHasEnded) {
#ifdef _WIN32
  // Under wine a closed listener keeps completing connects for a moment, so what
  // this checks of our server cannot be told apart there.
  GTEST_SKIP() << "a closed listener's refusals are not immediate under wine";
#endif
  for (int round = 0; round < 40; ++round) {
    ServingServer serving;
    const tcp::endpoint& endpoint = serving.endpoint;
    ASSERT_TRUE(ConnectsSoon(endpoint)) << "round " << round;

    serving.server.Close();
    ASSERT_EQ(serving.served.wait_for(10s), std::future_status::ready);
    EXPECT_FALSE(serving.served.get());
    EXPECT_FALSE(Connects(endpoint)) << "round " << round;
  }
}

// Clients that connect while the server closes are all cut off, and the
// connections are shut on their own strand: a new connection used to start on
// the listener's strand while Close shut it from another thread.
TEST(HttpServerRegression, ConnectionsAcceptedWhileClosingAreAllCutOff) {
  for (int round = 0; round < 20; ++round) {
    ServingServer serving;
    const tcp::endpoint& endpoint = serving.endpoint;
    ASSERT_TRUE(ConnectsSoon(endpoint)) << "round " << round;

    net::io_context io;
    std::vector<tcp::socket> clients;
    clients.reserve(8);
    for (int i = 0; i < 8; ++i) {
      tcp::socket& client = clients.emplace_back(io);
      boost::system::error_code ignored;
      client.connect(endpoint, ignored);
      if (i == 4) serving.server.Close();
    }
    ASSERT_EQ(serving.served.wait_for(10s), std::future_status::ready);
    // Every read ends (the server closed its side), so the loop runs out of work.
    char byte;
    for (tcp::socket& client : clients) {
      if (client.is_open()) client.async_read_some(net::buffer(&byte, 1), [](auto, auto) {});
    }
    io.run_for(10s);
    EXPECT_TRUE(io.stopped()) << "a client is still connected in round " << round;
  }
}

}  // namespace
}  // namespace service
