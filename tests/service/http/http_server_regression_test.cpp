#include <gtest/gtest.h>
#include <boost/asio.hpp>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "service/http/http_server.hpp"
#include "test_server.hpp"

namespace service {
namespace {

namespace net = boost::asio;
using tcp = net::ip::tcp;
using namespace std::chrono_literals;

// A server that answers nothing itself (an exchange dropped sends an empty 200).
struct ServingServer : testing::RunningServer {
  ServingServer() : RunningServer([](std::shared_ptr<Exchange>) {}) {}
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
    const tcp::endpoint endpoint = serving.Endpoint();
    ASSERT_TRUE(testing::ConnectsSoon(endpoint)) << "round " << round;

    serving.server().Close();
    std::optional<base::Error> served = serving.Served();
    ASSERT_TRUE(served);
    EXPECT_FALSE(*served);
    EXPECT_FALSE(testing::Connects(endpoint)) << "round " << round;
  }
}

// Clients that connect while the server closes are all cut off, and the
// connections are shut on their own strand: a new connection used to start on
// the listener's strand while Close shut it from another thread.
TEST(HttpServerRegression, ConnectionsAcceptedWhileClosingAreAllCutOff) {
  for (int round = 0; round < 20; ++round) {
    ServingServer serving;
    const tcp::endpoint endpoint = serving.Endpoint();
    ASSERT_TRUE(testing::ConnectsSoon(endpoint)) << "round " << round;

    net::io_context io;
    std::vector<tcp::socket> clients;
    clients.reserve(8);
    for (int i = 0; i < 8; ++i) {
      tcp::socket& client = clients.emplace_back(io);
      boost::system::error_code ignored;
      client.connect(endpoint, ignored);
      if (i == 4) serving.server().Close();
    }
    std::optional<base::Error> served = serving.Served();
    ASSERT_TRUE(served) << "round " << round;
    // A server that never listened leaves the clients to whatever holds the port.
    ASSERT_FALSE(*served) << "round " << round << ": " << served->message();
    // Each client sends a request, then reads. A connection the system completed
    // while the listener closed may have no server side left at all, and its
    // client learns that only when it sends (it gets a reset); one the server
    // still held would be answered. So every read ends, without a reply, and the
    // loop runs out of work.
    const std::string request = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    char byte;
    int answered = 0;
    for (tcp::socket& client : clients) {
      if (!client.is_open()) continue;
      boost::system::error_code ignored;
      net::write(client, net::buffer(request), ignored);
      client.async_read_some(net::buffer(&byte, 1),
                             [&answered](boost::system::error_code ec, std::size_t) {
                               if (!ec) ++answered;
                             });
    }
    io.run_for(10s);
    EXPECT_TRUE(io.stopped()) << "a client is still connected in round " << round;
    EXPECT_EQ(answered, 0) << "a client was answered in round " << round;
  }
}

}  // namespace
}  // namespace service
