// The HTTP session's handling of a request body: read for a job, or read and
// dropped before the reply so that the connection can be kept.
#include "service/http/http_session.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <utility>

#include "service/http/server_core.hpp"

namespace service {
namespace {

constexpr std::size_t kBodyChunk = 64 * 1024;
// An unread rest of a body up to this size is read and dropped after the reply
// is decided, so that the connection can be kept.
constexpr std::size_t kDiscardLimit = 256 * 1024;
// A body up to this size that came whole with its head is taken at once.
constexpr std::size_t kBufferedBodyLimit = 64 * 1024;

base::Error ErrorOf(const beast::error_code& ec) { return base::Error::Make(ec.message()); }

}  // namespace

std::optional<base::Result<std::string>> HttpSession::TakeBufferedBody() {
  RequestState& state = *request_;
  http::request_parser<http::buffer_body>& parser = state.parser;
  // An interim reply must ask for the body first.
  if (state.expect_continue) return std::nullopt;
  if (parser.is_done()) return std::string();
  boost::optional<std::uint64_t> length = parser.content_length();
  if (!length || *length > kBufferedBodyLimit || *length > buffer_.size()) return std::nullopt;
  std::string body(static_cast<std::size_t>(*length), '\0');
  auto& slot = parser.get().body();
  slot.data = body.data();
  slot.size = body.size();
  beast::error_code ec = ParseBufferedBody();
  if (ec && ec != http::error::need_buffer) {
    state.body_failed = true;
    return base::Result<std::string>(ErrorOf(ec));
  }
  return base::Result<std::string>(std::move(body));
}

void HttpSession::Answer(Response response) {
  // Shut or an upgrade came before the handler's answer.
  if (phase_ != Phase::kServing) return;
  RequestState& state = *request_;
  if (state.body_failed ||
      (state.expect_continue && !state.continue_sent && !state.parser.is_done())) {
    DoWrite(std::move(response), false);
    return;
  }
  DoDiscardBody(std::move(response), kDiscardLimit);
}

void HttpSession::ReadBody(std::size_t limit, BodyDone done) {
  // Shut came before the job asked for the body.
  if (phase_ != Phase::kServing) {
    done(base::Error::Make("connection closed"));
    return;
  }
  RequestState& state = *request_;
  state.body_done = std::move(done);
  state.body.clear();
  state.body_limit = limit;
  // A body of known length is read into one block of its size: a large one is
  // then memory of its own, given back whole when it goes, where the steps of a
  // growing string would be left behind in the heap.
  if (boost::optional<std::uint64_t> length = state.parser.content_length()) {
    state.body.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(*length, limit)));
  }
  if (state.expect_continue && !state.continue_sent && !state.parser.is_done()) {
    DoContinue();
    return;
  }
  DoReadBody();
}

void HttpSession::DoContinue() {
  request_->continue_sent = true;
  request_->reply = "HTTP/1.1 100 Continue\r\n\r\n";
  net::async_write(
      stream_, net::buffer(request_->reply),
      [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnContinue(ec); });
}

void HttpSession::OnContinue(beast::error_code ec) {
  // Shut closed the socket while the interim reply went out; it ended the body.
  if (Gone()) return;
  if (ec) {
    FinishBody(ErrorOf(ec));
    return;
  }
  DoReadBody();
}

// Reads the body straight into the request's body, a chunk at a time, until it
// ends or body_limit bytes are in.
void HttpSession::DoReadBody() {
  RequestState& state = *request_;
  if (state.parser.is_done() || state.body.size() >= state.body_limit) {
    if (!state.parser.is_done()) {
      FinishBody(std::move(state.body));
      return;
    }
    // A body all in waits for nothing more; its job may still take a while.
    core_.connections().SetWaitingForBody(id_, false);
    // A client that sent its body and closed goes now, before its job starts.
    if (LookAtClient() == ClientSign::kLeft) {
      CloseSocket();
      return;
    }
    FinishBody(std::move(state.body));
    if (phase_ == Phase::kServing) WatchClient();
    return;
  }
  std::size_t start = state.body.size();
  std::size_t want = std::min(kBodyChunk, state.body_limit - start);
  state.body.resize(start + want);
  auto& slot = state.parser.get().body();
  slot.data = state.body.data() + start;
  slot.size = want;
  DoParseBody([this, start, want](beast::error_code ec) {
    OnReadBody(ec, start + want - request_->parser.get().body().size);
  });
}

void HttpSession::OnReadBody(beast::error_code ec, std::size_t end) {
  RequestState& state = *request_;
  state.body.resize(end);
  if (ec == http::error::need_buffer) ec = {};
  if (ec) {
    state.body_failed = true;
    FinishBody(ec == http::error::partial_message ? base::Error::Make("unexpected EOF")
                                                  : ErrorOf(ec));
    return;
  }
  DoReadBody();
}

void HttpSession::FinishBody(base::Result<std::string> body) {
  if (!request_) return;
  BodyDone done = std::move(request_->body_done);
  request_->body_done = nullptr;
  if (done) done(std::move(body));
}

// Reads and drops what is left of the body, up to `budget` bytes, then writes
// `response`, keeping the connection when the body was all read.
void HttpSession::DoDiscardBody(Response response, std::size_t budget) {
  RequestState& state = *request_;
  if (state.parser.is_done() || budget == 0) {
    bool complete = state.parser.is_done();
    DoWrite(std::move(response), complete && state.parser.get().keep_alive());
    return;
  }
  auto& slot = state.parser.get().body();
  std::size_t want = std::min(kScratchBytes, budget);
  slot.data = Scratch();
  slot.size = want;
  DoParseBody([this, response = std::move(response), budget, want](beast::error_code ec) mutable {
    OnDiscardBody(ec, std::move(response), budget, want);
  });
}

void HttpSession::OnDiscardBody(beast::error_code ec, Response response, std::size_t budget,
                                std::size_t want) {
  if (ec == http::error::need_buffer) ec = {};
  if (ec) {
    DoWrite(std::move(response), false);
    return;
  }
  std::size_t used = want - request_->parser.get().body().size;
  DoDiscardBody(std::move(response), budget - used);
}

template <class Done>
void HttpSession::DoParseBody(Done done) {
  beast::error_code ec = ParseBufferedBody();
  if (ec != http::error::need_more) {
    done(ec);
    return;
  }
  stream_.async_read_some(buffer_.prepare(BodyReadRoom()),
                          [self = shared_from_this(), done = std::move(done)](
                              beast::error_code ec, std::size_t size) mutable {
                            // Shut closed the socket during the read and ended the body.
                            if (self->Gone()) return;
                            self->buffer_.commit(size);
                            if (ec == net::error::eof) self->request_->parser.put_eof(ec);
                            if (ec) {
                              done(ec);
                              return;
                            }
                            self->DoParseBody(std::move(done));
                          });
}

beast::error_code HttpSession::ParseBufferedBody() {
  http::request_parser<http::buffer_body>& parser = request_->parser;
  beast::error_code ec;
  try {
    while (!ec && !parser.is_done()) {
      std::size_t used = buffer_.size() == 0 ? 0 : parser.put(buffer_.data(), ec);
      buffer_.consume(used);
      // Nothing taken: the parser waits for more than what it holds.
      if (!ec && used == 0) ec = http::error::need_more;
    }
  } catch (const std::length_error&) {
    // A trailer line longer than the parser can hold.
    return http::error::header_limit;
  }
  // Wanting more, the parser has taken nothing of what is left: all of it is
  // framing, and reads stop at the limit, so a whole buffer is one too long.
  if (ec == http::error::need_more && buffer_.size() >= kMaxFramingBytes) {
    return http::error::header_limit;
  }
  return ec;
}

std::size_t HttpSession::BodyReadRoom() const {
  return std::min(kBodyChunk, kMaxFramingBytes - buffer_.size());
}

}  // namespace service
