#include "service/http/server_exchange.hpp"

#include <utility>

#include "base/log.hpp"
#include "base/log_value.hpp"
#include "service/http/http_session.hpp"

namespace service {

ServerExchange::ServerExchange(std::shared_ptr<ServerCore> core,
                               std::shared_ptr<HttpSession> session, Request request,
                               std::optional<base::Result<std::string>> buffered_body,
                               std::uint64_t client)
    : core_(std::move(core)),
      session_(std::move(session)),
      request_(std::move(request)),
      buffered_body_(std::move(buffered_body)),
      client_(client) {}

ServerExchange::~ServerExchange() { Send(); }

template <typename Fn>
void ServerExchange::OnSessionThread(Fn&& fn) {
  if (session_->executor().running_in_this_thread()) {
    fn();
  } else {
    core_->Post(session_->executor(), std::forward<Fn>(fn));
  }
}

void ServerExchange::Send() {
  // Answered already: by the handler, by a job step, or a handshake taken over.
  if (answered_.exchange(true)) return;
  OnSessionThread([session = session_, response = std::move(response_)]() mutable {
    session->Answer(std::move(response));
  });
}

void ServerExchange::AcceptWebSocket(std::shared_ptr<WebSocketConversation> conversation) {
  // A reply was sent first; the connection stays HTTP.
  if (answered_.exchange(true)) return;
  OnSessionThread([session = session_, conversation = std::move(conversation)]() mutable {
    session->Upgrade(std::move(conversation));
  });
}

void ServerExchange::RunJob(JobStep step, JobFailure failed, JobRefusal refused) {
  ticket_ = core_->jobs().NewTicket();
  failed_ = std::move(failed);
  auto self = shared_from_this();
  core_->jobs().Start(
      ticket_, client_,
      [self, step = std::move(step)] {
        if (!self->DroppedBeforeStart()) step(*self);
      },
      Failure(),
      [self, refused = std::move(refused)] {
        if (refused) return refused(*self);
        WriteBusy(self->response());
        self->Send();
      });
}

bool ServerExchange::DroppedBeforeStart() {
  if (started_ || !client_gone_) return false;
  // Nothing goes back to a client that has gone.
  answered_ = true;
  base::Logf("{} {}: the client went away before the job started; it was dropped",
             base::CutForLog(request_.method), base::QuoteForLog(request_.path));
  return true;
}

bool ServerExchange::StartsNow() {
  if (DroppedBeforeStart()) return false;
  started_ = true;
  return true;
}

void ServerExchange::RunWaiting(JobStep step) {
  Queue(core_->waits(), [self = shared_from_this(), step = std::move(step)] { step(*self); });
}

void ServerExchange::ReadBodyThen(std::size_t limit, BodyStep next) {
  // The body came with the head: the next step runs now, on this worker.
  if (buffered_body_ && !answered_) {
    base::Result<std::string> body = std::move(*buffered_body_);
    buffered_body_.reset();
    if (body.ok() && body.value().size() > limit) body.value().resize(limit);
    if (StartsNow()) next(*this, std::move(body));
    return;
  }
  auto resume = [self = shared_from_this(),
                 next = std::move(next)](base::Result<std::string> body) mutable {
    self->core_->jobs().Resume(
        self->client_,
        [self, next = std::move(next), body = std::move(body)]() mutable {
          if (self->StartsNow()) next(*self, std::move(body));
        },
        self->Failure());
  };
  // An answered request has no body left to read.
  if (answered_) {
    resume(base::Error::Make("request already answered"));
    return;
  }
  core_->Post(session_->executor(),
              [session = session_, limit, resume = std::move(resume)]() mutable {
                session->ReadBody(limit, std::move(resume));
              });
}

void ServerExchange::Queue(JobPool& pool, std::function<void()> task) {
  pool.Post(ticket_, std::move(task), Failure());
}

JobPool::Failure ServerExchange::Failure() {
  return [self = shared_from_this()](std::string_view what) {
    if (self->failed_) return self->failed_(*self, what);
    // Never the empty success an unanswered exchange would send.
    self->response() = Response();
    self->response().status = 500;
    self->Send();
  };
}

}  // namespace service
