#include "service/http/http_session.hpp"

#include <algorithm>
#include <chrono>
#include <exception>
#include <limits>
#include <optional>
#include <stdexcept>
#include <utility>

#include "service/http/reply_bytes.hpp"
#include "service/http/request_head.hpp"
#include "service/http/server_core.hpp"
#include "service/http/server_exchange.hpp"
#include "service/http/websocket_session.hpp"

namespace service {
namespace {

constexpr std::size_t kReadChunk = 16 * 1024;
// A buffer up to this size is kept between requests; a larger one is given back.
constexpr std::size_t kKeptBufferBytes = 64 * 1024;
// A reply this large, once gone, has the server give free memory back.
constexpr std::size_t kLargeReplyBytes = 1 << 20;
// How long a closing connection keeps reading what the peer still sends, so that
// the peer sees the reply rather than a reset.
constexpr auto kLingerTime = std::chrono::seconds(1);

std::int64_t Now() { return std::chrono::steady_clock::now().time_since_epoch().count(); }

// Errors of the request's bytes themselves, as opposed to the connection's.
bool IsMalformedRequest(const beast::error_code& ec) {
  return ec.category() == beast::http::make_error_code(http::error::header_limit).category() &&
         ec != http::error::end_of_stream && ec != http::error::partial_message &&
         ec != http::error::need_more;
}

}  // namespace

HttpSession::RequestState::RequestState() {
  parser.header_limit(kMaxHeadBytes);
  // No limit of the parser's own: the handler decides how much it reads. (A
  // limit of none compares wrongly against a Content-Length in this Beast.)
  parser.body_limit(std::numeric_limits<std::uint64_t>::max());
}

HttpSession::HttpSession(ServerCore& core, Socket socket, const PeerCheck::Verdict& client)
    : core_(core),
      stream_(std::move(socket)),
      body_deadline_(stream_.get_executor()),
      client_process_(client.process),
      client_socket_(client.socket) {}

HttpSession::~HttpSession() {
  if (id_ && phase_ != Phase::kUpgraded) core_.connections().Remove(id_);
}

void HttpSession::Start() {
  // The socket is set up before the connection enters the table: from then on
  // Shut may be called from any thread at any moment.
  beast::error_code ec;
  tcp::endpoint peer = stream_.socket().remote_endpoint(ec);
  if (!ec) remote_address_ = EndpointText(peer);
  // Reads between requests take what has arrived without waiting.
  stream_.socket().non_blocking(true, ec);
  id_ = core_.connections().Add(weak_from_this());
  if (!id_) {
    // The server is closed: nothing else knows of this socket yet.
    stream_.socket().close(ec);
    return;
  }
  net::post(executor(), [self = shared_from_this()] {
    // Shut closed the connection before it started.
    if (self->Gone()) return;
    self->BeginRequest();
    // The head's time limit starts with the connection.
    self->stream_.expires_after(self->core_.limits().head);
    self->DoReadHead();
  });
}

void HttpSession::Shut() {
  net::post(executor(), [self = shared_from_this()] { self->CloseSocket(); });
}

void HttpSession::Evict() {
  net::post(executor(), [self = shared_from_this()] {
    beast::error_code ec;
    // Only a connection with no request begun goes; bytes of one may have come
    // in since the listener chose it.
    if (self->phase_ == Phase::kIdle && self->stream_.socket().available(ec) == 0 && !ec) {
      self->CloseSocket();
    } else {
      self->core_.connections().Declined();
    }
  });
}

void HttpSession::BeginRequest() {
  request_.emplace();
  phase_ = Phase::kReadingHead;
}

void HttpSession::DoReadHead() {
  stream_.async_read_some(buffer_.prepare(kReadChunk),
                          [self = shared_from_this()](beast::error_code ec, std::size_t size) {
                            self->OnReadHead(ec, size);
                          });
}

void HttpSession::OnReadHead(beast::error_code ec, std::size_t size) {
  // Shut closed the socket while the read was under way.
  if (Gone()) return;
  buffer_.commit(size);
  // A timed-out, half-sent or broken head gets no reply.
  if (ec) {
    CloseSocket();
    return;
  }
  ParseHead();
}

// Parses the head from what has arrived; reads more when it is not all there.
void HttpSession::ParseHead() {
  RequestState& state = *request_;
  beast::error_code ec;
  try {
    while (!ec && !state.parser.is_header_done()) {
      std::size_t used = state.parser.put(buffer_.data(), ec);
      buffer_.consume(used);
      state.head_bytes += used;
    }
  } catch (const std::length_error&) {
    // A single header line longer than the parser can hold.
    ec = http::error::header_limit;
  }
  // The parser limits what it sees at once; the whole head counts here.
  std::size_t head_so_far = state.head_bytes + (ec ? buffer_.size() : 0);
  if ((!ec || ec == http::error::need_more) && head_so_far > kMaxHeadBytes) {
    ec = http::error::header_limit;
  }
  if (ec == http::error::need_more) {
    DoReadHead();
  } else if (ec == http::error::header_limit) {
    RejectHead(431, "431 Request Header Fields Too Large");
  } else if (ec && IsMalformedRequest(ec)) {
    RejectHead(400, "400 Bad Request");
  } else if (ec) {
    CloseSocket();
  } else {
    OnHead();
  }
}

void HttpSession::OnHead() {
  stream_.expires_never();
  RequestState& state = *request_;
  const auto& head = state.parser.get();
  base::Result<Request> request = RequestFromHead(head, remote_address_);
  if (!request.ok()) {
    RejectHead(400, "400 Bad Request");
    return;
  }
  // A body in a coding the parser would not undo cannot be read, nor skipped to
  // reach the next request.
  if (std::optional<int> refusal = TransferCodingRefusal(head)) {
    RejectHead(*refusal, *refusal == 501 ? "501 Not Implemented" : "400 Bad Request");
    return;
  }
  state.head_request = request.value().method == "HEAD";
  state.version = head.version();
  state.expect_continue =
      state.version >= 11 && beast::iequals(head[http::field::expect], "100-continue");
  phase_ = Phase::kServing;
  if (!state.parser.is_done()) {
    StartBodyDeadline();
    core_.connections().SetWaitingForBody(id_, true);
  }

  std::optional<base::Result<std::string>> body = TakeBufferedBody();
  const bool body_taken = body.has_value();
  auto exchange =
      std::make_shared<ServerExchange>(core_.shared_from_this(), shared_from_this(),
                                       std::move(request).value(), std::move(body), ClientKey());
  state.exchange = exchange;
  try {
    core_.handler().Serve(std::move(exchange));
  } catch (const std::exception&) {
    CloseSocket();
    return;
  }
  // Answered at once, or upgraded: nothing is left to watch for.
  if (body_taken && phase_ == Phase::kServing) WatchClient();
}

std::uint64_t HttpSession::ClientKey() {
  if (!client_process_ && client_socket_ != 0) {
    client_process_ = core_.socket_holders().Holder(client_socket_);
  }
  // Process ids and connection ids apart: the ids are counted up from 1 and
  // never reach 2^63 in a run.
  if (client_process_) return *client_process_;
  return (std::uint64_t{1} << 63) | id_;
}

void HttpSession::WatchClient() {
  watching_client_ = true;
  stream_.socket().async_wait(
      tcp::socket::wait_read,
      [self = shared_from_this()](beast::error_code ec) { self->OnClientStirred(ec); });
}

void HttpSession::OnClientStirred(beast::error_code ec) {
  // Cancelled: the reply began, or the connection closed.
  if (!watching_client_ || ec || phase_ != Phase::kServing) return;
  watching_client_ = false;
  switch (LookAtClient()) {
    case ClientSign::kNothing:
      WatchClient();
      return;
    case ClientSign::kSent:
      // The next request came before this reply; it is read after the reply.
      return;
    case ClientSign::kLeft:
      CloseSocket();
      return;
  }
}

void HttpSession::StopWatchingClient() {
  if (!std::exchange(watching_client_, false)) return;
  beast::error_code ignored;
  stream_.socket().cancel(ignored);
}

HttpSession::ClientSign HttpSession::LookAtClient() {
  char byte = 0;
  beast::error_code ec;
  // The socket does not block (see Start); a peek leaves what came for later.
  std::size_t size = stream_.socket().receive(net::buffer(&byte, 1), tcp::socket::message_peek, ec);
  if (ec == net::error::would_block || ec == net::error::try_again) return ClientSign::kNothing;
  return !ec && size > 0 ? ClientSign::kSent : ClientSign::kLeft;
}

void HttpSession::StartBodyDeadline() {
  body_deadline_.expires_after(core_.limits().body);
  body_deadline_.async_wait([weak = weak_from_this()](beast::error_code ec) {
    if (auto self = weak.lock()) self->OnBodyDeadline(ec);
  });
}

void HttpSession::OnBodyDeadline(beast::error_code ec) {
  // Cancelled: the reply began or the connection closed.
  if (ec || phase_ != Phase::kServing) return;
  // The body ended meanwhile; its reply is still to come.
  if (request_->parser.is_done()) return;
  CloseSocket();
}

void HttpSession::RejectHead(int status, const char* text) {
  stream_.expires_never();
  Response response;
  response.status = status;
  response.SetHeader("Content-Type", "text/plain; charset=utf-8");
  response.body = text;
  DoWrite(std::move(response), false);
}

void HttpSession::DoWaitForRequest() {
  phase_ = Phase::kIdle;
  MarkIdle(Now());
  stream_.socket().async_wait(
      tcp::socket::wait_read,
      [self = shared_from_this()](beast::error_code ec) { self->OnWaitForRequest(ec); });
}

void HttpSession::OnWaitForRequest(beast::error_code ec) {
  MarkBusy();
  // Shut or an eviction closed the socket while it waited.
  if (Gone()) return;
  if (ec) {
    CloseSocket();
    return;
  }
  BeginRequest();
  // The head's time limit starts with its first byte.
  stream_.expires_after(core_.limits().head);
  // What has arrived is taken at once; most heads come whole.
  std::size_t size = stream_.socket().read_some(buffer_.prepare(kReadChunk), ec);
  if (ec == net::error::would_block) {
    DoReadHead();
    return;
  }
  OnReadHead(ec, size);
}

void HttpSession::ShrinkBuffer() {
  if (buffer_.capacity() > kKeptBufferBytes) buffer_.shrink_to_fit();
}

void HttpSession::LetReplyGo() {
  RequestState& state = *request_;
  if (state.reply.size() >= kLargeReplyBytes) core_.jobs().ReleaseWhenIdle();
  state.reply_share.Reset();
}

void HttpSession::DoWrite(Response response, bool keep_alive) {
  phase_ = Phase::kWriting;
  StopWatchingClient();
  body_deadline_.cancel();
  core_.connections().SetWaitingForBody(id_, false);
  // The client must take the whole reply within its time limit.
  stream_.expires_after(core_.limits().reply);
  RequestState& state = *request_;
  state.keep_alive = keep_alive;
  state.reply = ReplyBytes(
      std::move(response),
      {.head_request = state.head_request, .version = state.version, .keep_alive = keep_alive});
  state.reply_share = core_.replies().Take(state.reply.size());
  net::async_write(
      stream_, net::buffer(state.reply),
      [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnWrite(ec); });
}

void HttpSession::OnWrite(beast::error_code ec) {
  // Shut closed the socket while the reply went out.
  if (Gone()) return;
  if (ec) {
    CloseSocket();
    return;
  }
  if (!request_->keep_alive) {
    DoLinger();
    return;
  }
  LetReplyGo();
  request_.reset();
  ShrinkBuffer();
  if (buffer_.size() > 0) {
    // The next request came along with this one.
    BeginRequest();
    stream_.expires_after(core_.limits().head);
    ParseHead();
    return;
  }
  DoWaitForRequest();
}

// Stops sending and reads until the peer closes (briefly), then closes.
void HttpSession::DoLinger() {
  phase_ = Phase::kLingering;
  LetReplyGo();
  beast::error_code ignored;
  stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
  stream_.expires_after(kLingerTime);
  DoDrain();
}

void HttpSession::DoDrain() {
  stream_.async_read_some(
      net::buffer(Scratch(), kScratchBytes),
      [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnDrain(ec); });
}

void HttpSession::OnDrain(beast::error_code ec) {
  // Shut closed the socket while it lingered.
  if (Gone()) return;
  if (ec) {
    CloseSocket();
    return;
  }
  DoDrain();
}

void HttpSession::Upgrade(std::shared_ptr<WebSocketConversation> conversation) {
  // Shut came before the handler accepted the handshake.
  if (phase_ != Phase::kServing) return;
  phase_ = Phase::kUpgraded;
  StopWatchingClient();
  body_deadline_.cancel();
  http::request<http::empty_body> request(request_->parser.release().base());
  std::string already_read = beast::buffers_to_string(buffer_.data());
  buffer_.clear();
  request_.reset();
  auto session =
      std::make_shared<WebSocketSession>(core_, id_, std::move(stream_), std::move(already_read),
                                         std::move(request), std::move(conversation));
  session->Start();
}

char* HttpSession::Scratch() {
  if (!scratch_) scratch_ = std::make_unique_for_overwrite<char[]>(kScratchBytes);
  return scratch_.get();
}

void HttpSession::CloseSocket() {
  // Closed already (Shut and an error may both come), or the socket belongs to
  // a WebSocket session now.
  if (Gone()) return;
  phase_ = Phase::kClosed;
  MarkBusy();
  // The reply can no longer reach the client: a job not yet started is dropped.
  // Said before the body's step is let go below, which a worker may take at once.
  if (request_) {
    if (auto exchange = request_->exchange.lock()) exchange->ClientGone();
  }
  beast::error_code ignored;
  stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
  stream_.socket().close(ignored);
  body_deadline_.cancel();
  core_.connections().Remove(id_);
  id_ = 0;
  FinishBody(base::Error::Make("connection closed"));
  // Nothing reads into these once the socket is closed; a stalled client's bytes
  // go now rather than when the last job step lets the session go.
  buffer_.clear();
  buffer_.shrink_to_fit();
  if (!request_) return;
  request_->body = std::string();
  LetReplyGo();
}

}  // namespace service
