#include <gtest/gtest.h>
#include <boost/asio.hpp>

#include <memory>
#include <string>

#include "test_server.hpp"

namespace service {
namespace {

namespace net = boost::asio;
using testing::Client;
using testing::RunningServer;

// Says "name" on opening and for every message.
class NameConversation : public WebSocketConversation {
 public:
  void HandshakeFailed(const base::Error&) override {}
  base::Result<std::string> Opened() override { return std::string("name"); }
  void FirstSendFailed(const base::Error&) override {}
};

const std::string kGreeting = "\x81\x04name";

// A server whose every request becomes a NameConversation.
struct WebSocketServer : RunningServer {
  WebSocketServer()
      : RunningServer([](std::shared_ptr<Exchange> exchange) {
          exchange->AcceptWebSocket(std::make_shared<NameConversation>());
        }) {}
};

// Opens a WebSocket on `client` and returns the handshake reply with the
// greeting after it.
std::string Open(Client& client) {
  client.Write(
      "GET /ws HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
      "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
  return client.ReadUntil([](const std::string& d) { return d.ends_with(kGreeting); });
}

// A close frame from the client with `code`, masked with a zero mask.
std::string CloseFrame(unsigned code) {
  return std::string("\x88\x82\0\0\0\0", 6) + char(code >> 8) + char(code & 0xFF);
}

TEST(WebSocketSession, UpgradedWebSocketsOutliveClose) {
  WebSocketServer running;
  Client client(running.Endpoint());
  std::string opened = Open(client);
  ASSERT_TRUE(opened.starts_with("HTTP/1.1 101 Switching Protocols\r\n")) << opened;
  EXPECT_NE(opened.find("Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo="), std::string::npos);

  running.server().Close();
  ASSERT_TRUE(running.Served());
  // A masked text frame "hi" (with a zero mask) is answered as before.
  client.Write(std::string("\x81\x82\0\0\0\0hi", 8));
  std::string answered =
      client.ReadUntil([&](const std::string& d) { return d.size() >= opened.size() + 6; });
  EXPECT_EQ(answered.substr(opened.size()), kGreeting);
  EXPECT_FALSE(client.closed());
}

TEST(WebSocketSession, TheHandshakeReplyCarriesOnlyTheHandshakeHeaders) {
  WebSocketServer running;
  Client client(running.Endpoint());
  std::string opened = Open(client);
  std::string head = opened.substr(0, opened.find("\r\n\r\n") + 4);
  EXPECT_EQ(head,
            "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: upgrade\r\n"
            "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n");
}

// A close code an endpoint may send is echoed; one it may not, also from 5000
// on, is answered with 1002 (protocol error). The connection ends either way.
TEST(WebSocketSession, AnswersACloseCodeNoEndpointMaySendWithAProtocolError) {
  struct Case {
    unsigned sent;
    unsigned answered;
  };
  WebSocketServer running;
  for (const Case& c : {Case{1000, 1000}, Case{3000, 3000}, Case{4999, 4999}, Case{999, 1002},
                        Case{1005, 1002}, Case{5000, 1002}, Case{65535, 1002}}) {
    Client client(running.Endpoint());
    std::string opened = Open(client);
    ASSERT_TRUE(opened.ends_with(kGreeting)) << opened;
    client.Write(CloseFrame(c.sent));
    std::string reply =
        client.ReadUntil([&](const std::string& d) { return d.size() >= opened.size() + 4; });
    ASSERT_GE(reply.size(), opened.size() + 4) << "no close frame for " << c.sent;
    std::string frame = reply.substr(opened.size());
    EXPECT_EQ(static_cast<unsigned char>(frame[0]), 0x88) << c.sent;
    unsigned code =
        static_cast<unsigned char>(frame[2]) << 8 | static_cast<unsigned char>(frame[3]);
    EXPECT_EQ(code, c.answered) << "close code " << c.sent;
    EXPECT_TRUE(client.WaitClosed()) << c.sent;
  }
}

}  // namespace
}  // namespace service
