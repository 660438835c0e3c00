#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/error.hpp"
#include "service/handler.hpp"
#include "service/http/byte_budget.hpp"
#include "service/http/connection_table.hpp"
#include "service/http/net.hpp"
#include "service/http/peer_check.hpp"

namespace service {

class ServerCore;
class ServerExchange;

using BodyDone = std::function<void(base::Result<std::string> body)>;

// One HTTP connection: reads requests one after another, hands each to the
// handler through an exchange and writes its reply, until the peer goes, the
// server closes it, or it becomes a WebSocket. Everything after Start runs on
// the I/O thread of the connection's context.
class HttpSession : public Connection, public std::enable_shared_from_this<HttpSession> {
 public:
  // `client`: the process at the client's end, or its socket, as the peer
  // check found them; the jobs of one process take their turns together,
  // those of a connection whose process is not known take theirs alone.
  HttpSession(ServerCore& core, Socket socket, const PeerCheck::Verdict& client);
  ~HttpSession() override;

  // Enters the connection in the server's table and starts reading; closes it at
  // once when the server no longer takes connections. On the listener's thread.
  void Start();

  void Shut() override;
  void Evict() override;

  IoExecutor executor() { return stream_.get_executor(); }

  // Called by the current request's exchange, on the connection's thread:
  // the reply to the request.
  void Answer(Response response);
  // Reads the request's body, at most `limit` bytes, and calls `done` with it.
  void ReadBody(std::size_t limit, BodyDone done);
  // Turns the connection into a WebSocket spoken by `conversation`.
  void Upgrade(std::shared_ptr<WebSocketConversation> conversation);

 private:
  enum class Phase {
    kReadingHead,  // before a request's head is complete
    kIdle,         // kept alive, waiting for the next request's first byte
    kServing,      // the handler has the request (maybe reading its body)
    kWriting,      // the reply is going out
    kLingering,    // the reply is out; reading what the peer still sends
    kClosed,
    kUpgraded,  // the socket belongs to a WebSocket session now
  };

  // Everything about the request being served, made anew for each request.
  struct RequestState {
    RequestState();
    http::request_parser<http::buffer_body> parser;
    std::size_t head_bytes = 0;  // of the head, taken by the parser so far
    bool head_request = false;
    unsigned version = 11;
    bool expect_continue = false;
    bool continue_sent = false;
    bool body_failed = false;
    std::string body;
    std::size_t body_limit = 0;
    BodyDone body_done;
    std::string reply;              // the reply's bytes while they are written
    ByteBudget::Share reply_share;  // the reply's bytes, counted until written
    bool keep_alive = false;
    std::weak_ptr<ServerExchange> exchange;  // the handler's, while it serves
  };

  // What a look at the socket, taking nothing, says of the client.
  enum class ClientSign { kNothing, kSent, kLeft };

  void BeginRequest();

  void DoReadHead();
  void OnReadHead(beast::error_code ec, std::size_t size);
  void ParseHead();
  void OnHead();
  // The request's body when all of it came along with the head and is small,
  // taken now so that a job gets it without waiting on this thread; nothing
  // when it must be read later.
  std::optional<base::Result<std::string>> TakeBufferedBody();
  void RejectHead(int status, const char* text);

  void DoWaitForRequest();
  void OnWaitForRequest(beast::error_code ec);

  void DoContinue();
  void OnContinue(beast::error_code ec);
  void DoReadBody();
  void OnReadBody(beast::error_code ec, std::size_t end);
  void FinishBody(base::Result<std::string> body);

  void DoDiscardBody(Response response, std::size_t budget);
  void OnDiscardBody(beast::error_code ec, Response response, std::size_t budget, std::size_t want);

  // Parses the body from what has arrived into the parser's body slot, reading
  // more from the peer while the parser needs it, until the message is done,
  // the slot is full (need_buffer) or an error; then calls `done(ec)`.
  template <class Done>
  void DoParseBody(Done done);
  // Parses what has arrived; need_more when the parser wants more of the peer.
  // Framing the parser holds back until it is whole (a chunk's size line, the
  // trailer) fails with header_limit once it runs over kMaxFramingBytes.
  beast::error_code ParseBufferedBody();
  // How much the next read of the body may take: no more than leaves the
  // framing held back within kMaxFramingBytes, so that a longer one is seen.
  std::size_t BodyReadRoom() const;

  // Closes the connection when the body has not all arrived by the body's time
  // limit, whether or not the handler is reading it then.
  void StartBodyDeadline();
  void OnBodyDeadline(beast::error_code ec);

  // Gives back the head buffer's memory between requests, so that an idle
  // kept-alive connection holds none of a large head it once read.
  void ShrinkBuffer();

  // Whose jobs the requests of this connection are, for taking turns.
  // Looks the client's process up by its socket the first time it is known.
  std::uint64_t ClientKey();

  // While the handler has a request whose body is all in, watches the socket
  // so that a client that closes the connection before its reply is seen at
  // once: the connection is closed and a job not yet started is dropped.
  void WatchClient();
  void OnClientStirred(beast::error_code ec);
  void StopWatchingClient();
  ClientSign LookAtClient();

  // The reply is out or can no longer go: its bytes count no more, and the
  // memory of a large one is given back once the server is idle.
  void LetReplyGo();

  void DoWrite(Response response, bool keep_alive);
  void OnWrite(beast::error_code ec);

  void DoLinger();
  void DoDrain();
  void OnDrain(beast::error_code ec);

  void CloseSocket();
  // Room for bytes read only to be dropped (a refused body, what a closing peer
  // still sends), kScratchBytes long; made on first use.
  char* Scratch();
  bool Gone() const { return phase_ == Phase::kClosed || phase_ == Phase::kUpgraded; }

  // The most a request's head may take.
  static constexpr std::size_t kMaxHeadBytes = (1 << 20) + 4096;
  // The most one chunk's size line (with its line ends), or the trailer, of a
  // chunked body may take.
  static constexpr std::size_t kMaxFramingBytes = 1 << 20;

  ServerCore& core_;
  TcpStream stream_;
  beast::flat_buffer buffer_;
  net::steady_timer body_deadline_;
  std::optional<std::uint32_t> client_process_;
  const std::uint64_t client_socket_;
  ConnectionTable::Id id_ = 0;
  bool watching_client_ = false;
  std::string remote_address_;
  Phase phase_ = Phase::kReadingHead;
  std::optional<RequestState> request_;
  // Sessions are made on the listener's thread, each beside the socket state the
  // I/O library keeps for reuse; a large session would leave, once freed, a hole
  // by each of those that the allocator cannot hand back. So the scratch room is
  // not part of the session.
  static constexpr std::size_t kScratchBytes = 16 * 1024;
  std::unique_ptr<char[]> scratch_;
};

}  // namespace service
