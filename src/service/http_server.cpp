// The one place that knows Boost.Asio and Boost.Beast: listening, HTTP sessions
// and WebSocket sessions. Handlers see only the Exchange of service/handler.hpp.
#include "service/http_server.hpp"

#include <fmt/chrono.h>
#include <fmt/format.h>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <exception>
#include <functional>
#include <future>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "service/frame_relabeller.hpp"
#include "service/listen_address.hpp"
#include "service/request_target.hpp"

namespace service {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;
using Strand = net::strand<net::io_context::executor_type>;

constexpr int kIoThreads = 4;
constexpr auto kHeaderTimeLimit = std::chrono::seconds(5);
constexpr std::uint32_t kMaxHeaderBytes = (1 << 20) + 4096;
constexpr std::size_t kBodyChunk = 64 * 1024;
// An unread rest of a body up to this size is read and dropped after the reply
// is decided, so that the connection can be kept.
constexpr std::size_t kDiscardLimit = 256 * 1024;
// How long a closing connection keeps reading what the peer still sends, so that
// the peer sees the reply rather than a reset.
constexpr auto kLingerTime = std::chrono::seconds(1);
constexpr auto kAcceptRetryDelay = std::chrono::milliseconds(50);
// Set by the build: whether a listener may bind while old connections linger.
constexpr bool kReuseListenAddress = QUORVEL_REUSE_LISTEN_ADDRESS;

base::Error ErrorOf(const beast::error_code& ec) { return base::Error::Make(ec.message()); }

// Socket errors as listeners report them, in lower case.
std::string SocketErrorText(const beast::error_code& ec) {
  if (ec == net::error::address_in_use) return "address already in use";
  if (ec == net::error::access_denied) return "permission denied";
  if (ec == net::error::address_family_not_supported) return "address family not supported";
  std::string text = ec.message();
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = char(text[0] - 'A' + 'a');
  return text;
}

std::string EndpointText(const tcp::endpoint& endpoint) {
  net::ip::address address = endpoint.address();
  if (address.is_v6() && address.to_v6().is_v4_mapped()) {
    address = net::ip::make_address_v4(net::ip::v4_mapped, address.to_v6());
  }
  return JoinHostPort(address.to_string(), endpoint.port());
}

std::string HttpDate() {
  return fmt::format("{:%a, %d %b %Y %H:%M:%S} GMT", fmt::gmtime(std::time(nullptr)));
}

bool IsBodilessStatus(int status) {
  return (status >= 100 && status < 200) || status == 204 || status == 304;
}

// Something the server can close from outside its strand.
class Connection {
 public:
  virtual ~Connection() = default;
  virtual void Shut() = 0;
};

// What every connection shares: the I/O context, the handler, the listener and
// the table of open connections. Members are declared so that the I/O context
// goes first on destruction, while the table it may still touch exists.
class ServerCore : public std::enable_shared_from_this<ServerCore> {
 public:
  enum class Kind { kHttp, kWebSocket };

  ServerCore(std::string address, std::shared_ptr<Handler> handler)
      : address_(std::move(address)), handler_(std::move(handler)) {}

  Handler& handler() const { return *handler_; }

  // Runs `fn` on `strand` unless the server is being torn down; false then.
  template <typename Fn>
  bool Post(const Strand& strand, Fn&& fn) {
    std::lock_guard lock(mutex_);
    if (stopping_) return false;
    net::post(strand, std::forward<Fn>(fn));
    return true;
  }

  // Enters a connection in the table; 0 when it must close at once (the server
  // is closed to new HTTP connections, or is being torn down).
  uint64_t Register(std::weak_ptr<Connection> connection, Kind kind) {
    std::lock_guard lock(mutex_);
    if (stopping_ || (closed_ && kind == Kind::kHttp)) return 0;
    uint64_t id = next_id_++;
    connections_.emplace(id, Entry{std::move(connection), kind});
    return id;
  }

  void Unregister(uint64_t id) {
    std::lock_guard lock(mutex_);
    connections_.erase(id);
  }

  base::Error ListenAndServe();
  void Close();
  // Close, then shuts every connection and waits for the I/O threads to end.
  void Stop();

 private:
  struct Entry {
    std::weak_ptr<Connection> connection;
    Kind kind;
  };

  base::Error Listen();
  void Accept();
  void OnAccept(const beast::error_code& ec, const Strand& strand, tcp::socket socket);
  base::Error StartThreads();
  std::vector<std::shared_ptr<Connection>> Collect(bool websockets_too);

  const std::string address_;
  const std::shared_ptr<Handler> handler_;

  std::mutex mutex_;
  std::condition_variable closed_changed_;
  bool serving_ = false;
  bool closed_ = false;
  bool listener_closed_ = false;
  bool stopping_ = false;
  uint64_t next_id_ = 1;
  std::map<uint64_t, Entry> connections_;
  std::vector<std::thread> threads_;

  net::io_context io_{kIoThreads};
  Strand listener_strand_{net::make_strand(io_)};
  std::optional<tcp::acceptor> acceptor_;
  std::optional<net::steady_timer> accept_retry_;
  std::optional<net::executor_work_guard<net::io_context::executor_type>> work_;
};

class HttpConnection;

// The transport under a WebSocket connection: the TCP stream, preceded by the
// bytes the client sent after its handshake and the HTTP session already read,
// with every text frame the client sends relabelled as binary on its way in, so
// that a message is never refused for its bytes.
class RelabellingStream {
 public:
  using next_layer_type = beast::tcp_stream;
  using executor_type = next_layer_type::executor_type;

  RelabellingStream(beast::tcp_stream stream, std::string already_read)
      : next_(std::move(stream)), already_read_(std::move(already_read)) {}

  executor_type get_executor() noexcept { return next_.get_executor(); }
  next_layer_type& next_layer() noexcept { return next_; }
  const next_layer_type& next_layer() const noexcept { return next_; }

  template <typename MutableBuffers, typename ReadHandler>
  auto async_read_some(const MutableBuffers& buffers, ReadHandler&& handler) {
    return net::async_initiate<ReadHandler, void(beast::error_code, std::size_t)>(
        [this](auto done, const MutableBuffers& into) {
          auto executor = net::get_associated_executor(done, get_executor());
          if (!already_read_.empty()) {
            std::size_t n = net::buffer_copy(into, net::buffer(already_read_));
            already_read_.erase(0, n);
            Relabel(into, n);
            net::post(executor, beast::bind_front_handler(std::move(done), beast::error_code(), n));
            return;
          }
          next_.async_read_some(
              into, net::bind_executor(executor, [this, into, done = std::move(done)](
                                                     beast::error_code ec, std::size_t n) mutable {
                Relabel(into, n);
                std::move(done)(ec, n);
              }));
        },
        handler, buffers);
  }

  template <typename ConstBuffers, typename WriteHandler>
  auto async_write_some(const ConstBuffers& buffers, WriteHandler&& handler) {
    return next_.async_write_some(buffers, std::forward<WriteHandler>(handler));
  }

 private:
  template <typename MutableBuffers>
  void Relabel(const MutableBuffers& buffers, std::size_t size) {
    for (auto it = net::buffer_sequence_begin(buffers);
         size > 0 && it != net::buffer_sequence_end(buffers); ++it) {
      net::mutable_buffer buffer(*it);
      std::size_t used = std::min(size, buffer.size());
      relabeller_.Relabel(static_cast<unsigned char*>(buffer.data()), used);
      size -= used;
    }
  }

  beast::tcp_stream next_;
  std::string already_read_;
  FrameRelabeller relabeller_;
};

template <typename TeardownHandler>
void async_teardown(beast::role_type role, RelabellingStream& stream, TeardownHandler&& handler) {
  beast::async_teardown(role, stream.next_layer(), std::forward<TeardownHandler>(handler));
}

// One WebSocket connection after its handshake was accepted.
class WebSocketConnection : public Connection,
                            public std::enable_shared_from_this<WebSocketConnection> {
 public:
  WebSocketConnection(ServerCore& core, Strand strand, beast::tcp_stream stream,
                      std::string already_read, http::request<http::empty_body> request,
                      std::shared_ptr<WebSocketConversation> conversation)
      : core_(core),
        strand_(std::move(strand)),
        ws_(std::move(stream), std::move(already_read)),
        request_(std::move(request)),
        conversation_(std::move(conversation)) {}

  ~WebSocketConnection() override {
    if (id_) core_.Unregister(id_);
  }

  void Start() {
    id_ = core_.Register(weak_from_this(), ServerCore::Kind::kWebSocket);
    if (!id_) {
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

  void Shut() override {
    net::post(strand_, [self = shared_from_this()] { self->CloseSocket(); });
  }

 private:
  void OnAccept(const beast::error_code& ec) {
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
    Write();
    Read();
  }

  // Reads frame by frame into a small buffer, so a message of any size is counted
  // without being held; pings and the peer's close are answered while reading.
  void Read() {
    ws_.async_read_some(
        net::buffer(read_buffer_),
        [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnRead(ec); });
  }

  void OnRead(const beast::error_code& ec) {
    if (ec) {
      CloseSocket();
      return;
    }
    if (ws_.is_message_done()) {
      ++answers_due_;
      Write();
    }
    Read();
  }

  void Write() {
    if (writing_ || answers_due_ == 0 || closed_) return;
    writing_ = true;
    ws_.async_write(
        net::buffer(text_),
        [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnWrite(ec); });
  }

  void OnWrite(const beast::error_code& ec) {
    writing_ = false;
    --answers_due_;
    bool first = !greeted_;
    greeted_ = true;
    if (ec && first) {
      conversation_->FirstSendFailed(ErrorOf(ec));
      CloseSocket();
      return;
    }
    Write();
  }

  void CloseSocket() {
    if (closed_) return;
    closed_ = true;
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).socket().close(ignored);
  }

  ServerCore& core_;
  Strand strand_;
  websocket::stream<RelabellingStream> ws_;
  http::request<http::empty_body> request_;
  const std::shared_ptr<WebSocketConversation> conversation_;
  uint64_t id_ = 0;
  std::string text_;
  char read_buffer_[1024];
  std::size_t answers_due_ = 0;
  bool writing_ = false;
  bool greeted_ = false;
  bool closed_ = false;
};

using BodyDone = std::function<void(base::Result<std::string>)>;

// One HTTP connection: reads requests one after another, hands each to the
// handler through an exchange and writes its reply. Everything runs on the
// connection's strand.
class HttpConnection : public Connection, public std::enable_shared_from_this<HttpConnection> {
 public:
  HttpConnection(ServerCore& core, Strand strand, tcp::socket socket)
      : core_(core), strand_(std::move(strand)), stream_(std::move(socket)) {}

  ~HttpConnection() override {
    if (id_) core_.Unregister(id_);
  }

  const Strand& strand() const { return strand_; }

  void Start() {
    id_ = core_.Register(weak_from_this(), ServerCore::Kind::kHttp);
    if (!id_) {
      CloseSocket();
      return;
    }
    beast::error_code ec;
    tcp::endpoint peer = stream_.socket().remote_endpoint(ec);
    if (!ec) remote_address_ = EndpointText(peer);
    ReadNext();
  }

  void Shut() override {
    net::post(strand_, [self = shared_from_this()] {
      if (!self->upgraded_) self->CloseSocket();
    });
  }

  // The handler's reply to the current request.
  void Answer(Response response);
  // Reads the current request's body for the exchange.
  void ReadBody(std::size_t limit, BodyDone done);
  void Upgrade(std::shared_ptr<WebSocketConversation> conversation);

 private:
  void ReadNext() {
    parser_.emplace();
    parser_->header_limit(kMaxHeaderBytes);
    // No limit of the parser's own: the handler decides how much it reads. (A
    // limit of none compares wrongly against a Content-Length in this Beast.)
    parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
    head_ = false;
    version_ = 11;
    expect_continue_ = false;
    body_failed_ = false;
    // The head's time limit starts with the connection, or on a kept-alive one
    // with the first byte of the next request: idle time is not limited.
    if (first_request_ || buffer_.size() > 0) {
      first_request_ = false;
      ReadHeader();
      return;
    }
    stream_.socket().async_wait(tcp::socket::wait_read,
                                [self = shared_from_this()](beast::error_code ec) {
                                  if (ec) {
                                    self->CloseSocket();
                                  } else {
                                    self->ReadHeader();
                                  }
                                });
  }

  void ReadHeader() {
    if (closed_) return;
    stream_.expires_after(kHeaderTimeLimit);
    http::async_read_header(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnHeader(ec); });
  }

  void OnHeader(beast::error_code ec);

  void RejectMalformed(int status, const char* text) {
    Response response;
    response.status = status;
    response.SetHeader("Content-Type", "text/plain; charset=utf-8");
    response.body = text;
    Write(std::move(response), false);
  }

  void SendContinueThenRead() {
    continue_sent_ = true;
    auto reply = std::make_shared<http::response<http::empty_body>>(http::status::continue_, 11);
    http::async_write(stream_, *reply,
                      [self = shared_from_this(), reply](beast::error_code ec, std::size_t) {
                        if (ec) {
                          self->FinishBody(ErrorOf(ec));
                        } else {
                          self->ReadBodyChunk();
                        }
                      });
  }

  // Reads the body straight into body_, a chunk at a time, until it ends or
  // body_limit_ bytes are in.
  void ReadBodyChunk() {
    if (parser_->is_done() || body_.size() >= body_limit_) {
      FinishBody(std::move(body_));
      return;
    }
    std::size_t start = body_.size();
    std::size_t want = std::min(kBodyChunk, body_limit_ - start);
    body_.resize(start + want);
    auto& slot = parser_->get().body();
    slot.data = body_.data() + start;
    slot.size = want;
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this(), start, want](beast::error_code ec, std::size_t) {
                       self->OnBodyChunk(ec, start + want - self->parser_->get().body().size);
                     });
  }

  void OnBodyChunk(beast::error_code ec, std::size_t end) {
    body_.resize(end);
    if (ec == http::error::need_buffer) ec = {};
    if (ec) {
      body_failed_ = true;
      FinishBody(ec == http::error::partial_message ? base::Error::Make("unexpected EOF")
                                                    : ErrorOf(ec));
      return;
    }
    ReadBodyChunk();
  }

  void FinishBody(base::Result<std::string> body) {
    BodyDone done = std::move(body_done_);
    body_done_ = nullptr;
    if (done) done(std::move(body));
  }

  // Reads and drops what is left of the body, up to `budget` bytes, then writes
  // `response`, keeping the connection when the body was all read.
  void DiscardThenWrite(Response response, std::size_t budget) {
    if (parser_->is_done() || budget == 0) {
      bool complete = parser_->is_done();
      Write(std::move(response), complete && parser_->get().keep_alive());
      return;
    }
    auto& slot = parser_->get().body();
    std::size_t want = std::min(sizeof(scratch_), budget);
    slot.data = scratch_;
    slot.size = want;
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this(), response = std::move(response), budget, want](
                         beast::error_code ec, std::size_t) mutable {
                       if (ec == http::error::need_buffer) ec = {};
                       if (ec) {
                         self->Write(std::move(response), false);
                         return;
                       }
                       std::size_t used = want - self->parser_->get().body().size;
                       self->DiscardThenWrite(std::move(response), budget - used);
                     });
  }

  void Write(Response response, bool keep_alive);

  void OnWritten(const beast::error_code& ec, bool keep_alive) {
    reply_.reset();
    if (ec || closed_) {
      CloseSocket();
    } else if (keep_alive) {
      ReadNext();
    } else {
      Linger();
    }
  }

  // Stops sending and reads until the peer closes (briefly), then closes.
  void Linger() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream_.expires_after(kLingerTime);
    DrainUntilClosed();
  }

  void DrainUntilClosed() {
    stream_.async_read_some(net::buffer(scratch_),
                            [self = shared_from_this()](beast::error_code ec, std::size_t) {
                              if (ec) {
                                self->CloseSocket();
                              } else {
                                self->DrainUntilClosed();
                              }
                            });
  }

  void CloseSocket() {
    if (closed_ || upgraded_) return;
    closed_ = true;
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.socket().close(ignored);
    FinishBody(base::Error::Make("connection closed"));
  }

  ServerCore& core_;
  Strand strand_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::buffer_body>> parser_;
  std::optional<http::response<http::string_body>> reply_;
  uint64_t id_ = 0;
  std::string remote_address_;
  bool first_request_ = true;
  bool head_ = false;
  unsigned version_ = 11;
  bool expect_continue_ = false;
  bool continue_sent_ = false;
  bool body_failed_ = false;
  bool upgraded_ = false;
  bool closed_ = false;
  std::string body_;
  std::size_t body_limit_ = 0;
  BodyDone body_done_;
  char scratch_[16 * 1024];
};

// The exchange of one request, shared with the handler. It keeps the server's
// core alive, so that a job finishing after the server is gone posts nowhere
// harmful.
class ServerExchange : public Exchange {
 public:
  ServerExchange(std::shared_ptr<ServerCore> core, std::shared_ptr<HttpConnection> connection,
                 Request request)
      : core_(std::move(core)), connection_(std::move(connection)), request_(std::move(request)) {}

  ~ServerExchange() override { Answer(); }

  const Request& request() const override { return request_; }
  Response& response() override { return response_; }

  void Send() override { Answer(); }

  base::Result<std::string> ReadBody(std::size_t limit) override {
    if (connection_->strand().running_in_this_thread()) {
      return base::Error::Make("request body read from an I/O thread");
    }
    auto promise = std::make_shared<std::promise<base::Result<std::string>>>();
    std::future<base::Result<std::string>> result = promise->get_future();
    bool posted = core_->Post(connection_->strand(), [connection = connection_, limit, promise] {
      connection->ReadBody(limit, [promise](base::Result<std::string> body) {
        promise->set_value(std::move(body));
      });
    });
    if (!posted) return base::Error::Make("server closed");
    try {
      return result.get();
    } catch (const std::future_error&) {
      return base::Error::Make("server closed");
    }
  }

  void AcceptWebSocket(std::shared_ptr<WebSocketConversation> conversation) override {
    if (answered_.exchange(true)) return;
    core_->Post(connection_->strand(),
                [connection = connection_, conversation = std::move(conversation)]() mutable {
                  connection->Upgrade(std::move(conversation));
                });
  }

 private:
  void Answer() {
    if (answered_.exchange(true)) return;
    core_->Post(connection_->strand(),
                [connection = connection_, response = std::move(response_)]() mutable {
                  connection->Answer(std::move(response));
                });
  }

  const std::shared_ptr<ServerCore> core_;
  const std::shared_ptr<HttpConnection> connection_;
  const Request request_;
  Response response_;
  std::atomic<bool> answered_{false};
};

void HttpConnection::OnHeader(beast::error_code ec) {
  stream_.expires_never();
  // Body bytes that came with the head wait in the buffer until a body read.
  if (ec == http::error::need_buffer) ec = {};
  if (closed_) return;
  if (ec == http::error::header_limit) {
    RejectMalformed(431, "431 Request Header Fields Too Large");
    return;
  }
  if (ec && ec.category() == http::make_error_code(http::error::header_limit).category() &&
      ec != http::error::end_of_stream && ec != http::error::partial_message) {
    RejectMalformed(400, "400 Bad Request");
    return;
  }
  if (ec) {
    CloseSocket();
    return;
  }

  const auto& head = parser_->get();
  Request request;
  request.method = std::string(head.method_string());
  request.target = std::string(head.target());
  base::Result<std::string> path = RequestPath(request.target);
  if (!path.ok()) {
    RejectMalformed(400, "400 Bad Request");
    return;
  }
  request.path = std::move(path).value();
  for (const auto& field : head) {
    request.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
  }
  request.remote_address = remote_address_;

  head_ = request.method == "HEAD";
  version_ = head.version();
  expect_continue_ = version_ >= 11 && beast::iequals(head[http::field::expect], "100-continue");
  continue_sent_ = false;

  auto exchange = std::make_shared<ServerExchange>(core_.shared_from_this(), shared_from_this(),
                                                   std::move(request));
  try {
    core_.handler().Serve(std::move(exchange));
  } catch (const std::exception&) {
    CloseSocket();
  }
}

void HttpConnection::Answer(Response response) {
  if (closed_ || upgraded_) return;
  if (body_failed_ || (expect_continue_ && !continue_sent_ && !parser_->is_done())) {
    Write(std::move(response), false);
    return;
  }
  DiscardThenWrite(std::move(response), kDiscardLimit);
}

void HttpConnection::ReadBody(std::size_t limit, BodyDone done) {
  if (closed_ || upgraded_) {
    done(base::Error::Make("connection closed"));
    return;
  }
  body_done_ = std::move(done);
  body_.clear();
  body_limit_ = limit;
  if (expect_continue_ && !continue_sent_ && !parser_->is_done()) {
    SendContinueThenRead();
    return;
  }
  ReadBodyChunk();
}

void HttpConnection::Upgrade(std::shared_ptr<WebSocketConversation> conversation) {
  if (closed_) return;
  upgraded_ = true;
  http::request<http::empty_body> request(parser_->release().base());
  std::string already_read = beast::buffers_to_string(buffer_.data());
  buffer_.clear();
  auto session = std::make_shared<WebSocketConnection>(core_, strand_, std::move(stream_),
                                                       std::move(already_read), std::move(request),
                                                       std::move(conversation));
  session->Start();
}

void HttpConnection::Write(Response response, bool keep_alive) {
  if (closed_) return;
  reply_.emplace(static_cast<http::status>(response.status), 11);
  http::response<http::string_body>& reply = *reply_;
  for (auto& [name, value] : response.headers) reply.insert(name, value);
  if (reply.find(http::field::date) == reply.end()) reply.set(http::field::date, HttpDate());
  if (!IsBodilessStatus(response.status)) {
    reply.content_length(response.body.size());
    if (!head_) reply.body() = std::move(response.body);
  }
  if (!keep_alive) {
    reply.set(http::field::connection, "close");
  } else if (version_ < 11) {
    reply.set(http::field::connection, "keep-alive");
  }
  http::async_write(stream_, reply,
                    [self = shared_from_this(), keep_alive](beast::error_code ec, std::size_t) {
                      self->OnWritten(ec, keep_alive);
                    });
}

base::Error ServerCore::ListenAndServe() {
  {
    std::lock_guard lock(mutex_);
    if (closed_) return base::Error();
    if (serving_) return base::Error::Make("http: server already serving");
    serving_ = true;
  }
  if (base::Error error = Listen()) return error;
  if (base::Error error = StartThreads()) return error;
  net::post(listener_strand_, [this] { Accept(); });
  // Serving ends once the listener is really closed, so that nothing connects
  // after ListenAndServe has returned.
  std::unique_lock lock(mutex_);
  closed_changed_.wait(lock, [this] { return closed_ && listener_closed_; });
  return base::Error();
}

base::Error ServerCore::Listen() {
  base::Result<ListenAddress> parsed = ParseListenAddress(address_);
  if (!parsed.ok()) return parsed.error().Wrap("listen tcp");
  const ListenAddress& address = parsed.value();

  beast::error_code ec;
  tcp::endpoint endpoint;
  if (address.host.empty()) {
    endpoint = tcp::endpoint(tcp::v6(), address.port);
  } else {
    net::ip::address ip = net::ip::make_address(address.host, ec);
    if (ec) {
      tcp::resolver resolver(io_);
      auto results = resolver.resolve(address.host, "", ec);
      if (ec || results.empty()) {
        return base::Error::Make(fmt::format("listen tcp: lookup {}: {}", address.host,
                                             ec ? SocketErrorText(ec) : "no such host"));
      }
      ip = results.begin()->endpoint().address();
      for (const auto& entry : results) {
        if (entry.endpoint().address().is_v4()) {
          ip = entry.endpoint().address();
          break;
        }
      }
    }
    endpoint = tcp::endpoint(ip, address.port);
  }
  std::string shown =
      address.host.empty() ? JoinHostPort("", address.port) : EndpointText(endpoint);

  tcp::acceptor& acceptor = acceptor_.emplace(listener_strand_);
  acceptor.open(endpoint.protocol(), ec);
  if (!ec && address.host.empty()) {
    acceptor.set_option(net::ip::v6_only(false), ec);
    ec = {};
  } else if (ec && address.host.empty()) {
    // No IPv6 here: every IPv4 interface instead.
    endpoint = tcp::endpoint(tcp::v4(), address.port);
    ec = {};
    acceptor.open(endpoint.protocol(), ec);
  }
  auto fail = [&](std::string_view step) {
    beast::error_code ignored;
    acceptor.close(ignored);
    return base::Error::Make(
        fmt::format("listen tcp {}: {}: {}", shown, step, SocketErrorText(ec)));
  };
  if (ec) return fail("socket");
  if (kReuseListenAddress) acceptor.set_option(net::socket_base::reuse_address(true), ec);
  if (ec) return fail("setsockopt");
  acceptor.bind(endpoint, ec);
  if (ec) return fail("bind");
  acceptor.listen(net::socket_base::max_listen_connections, ec);
  if (ec) return fail("listen");
  return base::Error();
}

base::Error ServerCore::StartThreads() {
  work_.emplace(io_.get_executor());
  try {
    for (int i = 0; i < kIoThreads; ++i) {
      threads_.emplace_back([this] {
        for (;;) {
          try {
            io_.run();
            return;
          } catch (const std::exception&) {
            // A handler threw past its own guard; the others go on.
          }
        }
      });
    }
  } catch (const std::system_error& error) {
    if (threads_.empty()) {
      return base::Error::Make(fmt::format("cannot start server threads: {}", error.what()));
    }
  }
  return base::Error();
}

void ServerCore::Accept() {
  if (!acceptor_ || !acceptor_->is_open()) return;
  Strand strand = net::make_strand(io_);
  acceptor_->async_accept(strand, [this, strand](beast::error_code ec, tcp::socket socket) {
    OnAccept(ec, strand, std::move(socket));
  });
}

void ServerCore::OnAccept(const beast::error_code& ec, const Strand& strand, tcp::socket socket) {
  if (!acceptor_->is_open()) return;
  if (ec) {
    // Out of descriptors or the like: try again shortly rather than spin.
    accept_retry_.emplace(listener_strand_, kAcceptRetryDelay);
    accept_retry_->async_wait([this](beast::error_code wait_error) {
      if (!wait_error) Accept();
    });
    return;
  }
  // The connection starts on its own strand, where Close may shut it at once.
  auto connection = std::make_shared<HttpConnection>(*this, strand, std::move(socket));
  net::post(strand, [connection] { connection->Start(); });
  Accept();
}

std::vector<std::shared_ptr<Connection>> ServerCore::Collect(bool websockets_too) {
  std::vector<std::shared_ptr<Connection>> open;
  for (auto& [id, entry] : connections_) {
    if (entry.kind == Kind::kWebSocket && !websockets_too) continue;
    if (auto connection = entry.connection.lock()) open.push_back(std::move(connection));
  }
  return open;
}

void ServerCore::Close() {
  std::vector<std::shared_ptr<Connection>> open;
  {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    closed_ = true;
    open = Collect(false);
    net::post(listener_strand_, [this] {
      beast::error_code ignored;
      if (acceptor_) acceptor_->close(ignored);
      if (accept_retry_) accept_retry_->cancel();
      std::lock_guard closing(mutex_);
      listener_closed_ = true;
      closed_changed_.notify_all();
    });
  }
  closed_changed_.notify_all();
  for (auto& connection : open) connection->Shut();
}

void ServerCore::Stop() {
  Close();
  std::vector<std::shared_ptr<Connection>> open;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    open = Collect(true);
  }
  for (auto& connection : open) connection->Shut();
  open.clear();
  work_.reset();
  for (std::thread& thread : threads_) thread.join();
}

}  // namespace

struct HttpServer::Core : ServerCore {
  using ServerCore::ServerCore;
};

HttpServer::HttpServer(std::string address, std::shared_ptr<Handler> handler)
    : core_(std::make_shared<Core>(std::move(address), std::move(handler))) {}

HttpServer::~HttpServer() { core_->Stop(); }

base::Error HttpServer::ListenAndServe() { return core_->ListenAndServe(); }

void HttpServer::Close() { core_->Close(); }

}  // namespace service
