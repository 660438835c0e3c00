#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.hpp"

namespace service {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// The head of a request as it arrived; the body is read through the Exchange.
struct Request {
  std::string method;          // exactly as sent ("GET", "post", ...)
  std::string target;          // the request target as sent
  std::string path;            // the target's path, percent-decoded, without the query
  HeaderList headers;          // in the order received
  std::string remote_address;  // the peer as "address:port"

  // The first value of header `name` (letter case ignored); empty when absent.
  std::string Header(std::string_view name) const;
  // Every value of header `name`, in order.
  std::vector<std::string> HeaderValues(std::string_view name) const;
};

// The reply a handler builds. The server adds Content-Length and Date.
struct Response {
  int status = 200;
  HeaderList headers;
  std::string body;

  // Sets header `name` to `value`, replacing every earlier value of it.
  void SetHeader(std::string_view name, std::string value);
  // The value of header `name`; empty when absent.
  std::string Header(std::string_view name) const;
  bool HasHeader(std::string_view name) const;
};

// The endpoint's side of a WebSocket connection on which the server says one text
// when the connection opens and says it again in answer to every data message.
// Calls come one at a time, from the server's I/O threads; none may block.
class WebSocketConversation {
 public:
  virtual ~WebSocketConversation() = default;
  // The handshake could not be completed; the connection is gone.
  virtual void HandshakeFailed(const base::Error& error) = 0;
  // The connection is open: the text to say, or an error to close it unsaid.
  virtual base::Result<std::string> Opened() = 0;
  // Saying the text the first time failed; the connection is closed.
  virtual void FirstSendFailed(const base::Error& error) = 0;
};

class JobExchange;

// One step of a job: runs on a worker of the server's job pool, where it may
// block (files, rendering, printing).
using JobStep = std::function<void(JobExchange& job)>;
// The step after the body: gets the body or the error that cut it off.
using BodyStep = std::function<void(JobExchange& job, base::Result<std::string> body)>;
// Answers for a job one of whose steps threw, with what it threw; the job ends.
using JobFailure = std::function<void(JobExchange& job, std::string_view what)>;
// Answers for a job the pool does not take because too many jobs wait already;
// none of its steps runs.
using JobRefusal = std::function<void(JobExchange& job)>;

// One request in progress, as a handler sees it on an I/O thread. It is answered
// once, by Send or AcceptWebSocket, or handed to the job pool with RunJob; an
// exchange dropped unanswered sends its response() as it stands. Nothing here
// blocks: the body can only be read by a job, and is read for it while it waits.
class Exchange {
 public:
  virtual ~Exchange() = default;
  virtual const Request& request() const = 0;
  virtual Response& response() = 0;

  // Sends response(). Calls after the first answer do nothing.
  virtual void Send() = 0;

  // Completes a WebSocket handshake (the caller has checked the request) and
  // hands the connection over to `conversation`. Closing the server later leaves
  // the connection open.
  virtual void AcceptWebSocket(std::shared_ptr<WebSocketConversation> conversation) = 0;

  // Queues `step` on the job pool. Each client's jobs start in the order their
  // requests arrived, and the clients' jobs start in turn; the exchange stays
  // with the job until it is answered. A step of the job that throws ends the
  // job: `failed` answers for it, and the service goes on. When too many jobs
  // wait already, the job is not taken: `refused` answers for it (when empty,
  // the reply is 503 with Retry-After). A job whose client has gone away before
  // the job started (before `step`, or before the step after its body) is
  // dropped unanswered and logged; one that has started runs to its end.
  virtual void RunJob(JobStep step, JobFailure failed, JobRefusal refused) = 0;
  void RunJob(JobStep step, JobFailure failed) {
    RunJob(std::move(step), std::move(failed), nullptr);
  }
};

// The same request as a job sees it on a worker.
class JobExchange {
 public:
  virtual ~JobExchange() = default;
  virtual const Request& request() const = 0;
  virtual Response& response() = 0;

  // Sends response(); it goes out while the worker moves on. Calls after the
  // first do nothing.
  virtual void Send() = 0;

  // Ends this step and reads the request body, at most `limit` bytes (a longer
  // body is cut there and the rest is left unread), holding no worker while the
  // client sends it; then queues `next` with what was read, as this client's
  // newest task among the jobs' waiting ones. A body that came along with the request's head goes
  // to `next` at once, on the same worker. At most once per job, before Send.
  virtual void ReadBodyThen(std::size_t limit, BodyStep next) = 0;

  // Ends this step and queues `step` on the workers kept for waiting on other
  // programs (a printer listing, a print program), so that the wait holds none
  // of the workers that render. There, too, jobs go in the order their requests
  // arrived, and there are enough workers for several such waits at once.
  virtual void RunWaiting(JobStep step) = 0;
};

// Serves requests. Serve runs on one of the server's I/O threads and must not
// block: blocking work goes to the job pool through Exchange::RunJob.
class Handler {
 public:
  virtual ~Handler() = default;
  virtual void Serve(std::shared_ptr<Exchange> exchange) = 0;
};

// How long a client refused because too many jobs wait is asked to wait before
// it tries again, in seconds.
inline constexpr int kBusyRetrySeconds = 1;

// Sets status 503 and Retry-After: the reply to a job refused because too many
// jobs wait. The body is left as it is.
void WriteBusy(Response& response);

// A route whose every request is a job: Run is the job's first step, and Failed
// answers for any step of it that throws.
class JobHandler : public Handler, public std::enable_shared_from_this<JobHandler> {
 public:
  void Serve(std::shared_ptr<Exchange> exchange) final;

 protected:
  virtual void Run(JobExchange& job) const = 0;
  // Answers 500 with an empty body and logs "job failed: WHAT".
  virtual void Failed(JobExchange& job, std::string_view what) const;
  // Answers a job refused because too many wait: 503 with Retry-After and an
  // empty body.
  virtual void Refused(JobExchange& job) const;
};

}  // namespace service
