#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "service/handler.hpp"
#include "service/http/server_core.hpp"

namespace service {

class HttpSession;

// The exchange of one request, shared by the handler and the jobs it runs; every
// call on the connection goes to the connection's thread. It keeps the server's
// core alive, so that a job finishing after the server is gone posts nowhere
// harmful.
class ServerExchange : public Exchange,
                       public JobExchange,
                       public std::enable_shared_from_this<ServerExchange> {
 public:
  // `buffered_body`: the body when the session had all of it already.
  // `client`: whose job it is, for taking the clients' jobs in turn.
  ServerExchange(std::shared_ptr<ServerCore> core, std::shared_ptr<HttpSession> session,
                 Request request, std::optional<base::Result<std::string>> buffered_body,
                 std::uint64_t client);
  // Sends the response as it stands when nobody did.
  ~ServerExchange() override;

  const Request& request() const override { return request_; }
  Response& response() override { return response_; }
  void Send() override;
  void AcceptWebSocket(std::shared_ptr<WebSocketConversation> conversation) override;
  using Exchange::RunJob;
  void RunJob(JobStep step, JobFailure failed, JobRefusal refused) override;
  void ReadBodyThen(std::size_t limit, BodyStep next) override;
  void RunWaiting(JobStep step) override;

  // The client has gone away (or the connection was closed): a job that has not
  // started yet is dropped. Safe from any thread.
  void ClientGone() { client_gone_ = true; }

 private:
  // True, after logging, when the job has not started and its client has gone:
  // the job ends unanswered. On the job's worker.
  bool DroppedBeforeStart();
  // The job starts now, unless it is dropped: false then.
  bool StartsNow();
  // Runs `fn` on the connection's thread: at once when already there.
  template <typename Fn>
  void OnSessionThread(Fn&& fn);
  // Queues `task` on `pool` under the job's ticket, answered for by failed_.
  void Queue(JobPool& pool, std::function<void()> task);
  // Answers for a task of the job that threw: through failed_, or 500.
  JobPool::Failure Failure();

  const std::shared_ptr<ServerCore> core_;
  const std::shared_ptr<HttpSession> session_;
  const Request request_;
  Response response_;
  std::optional<base::Result<std::string>> buffered_body_;
  const std::uint64_t client_;
  std::atomic<bool> answered_{false};
  std::atomic<bool> client_gone_{false};
  bool started_ = false;  // the step after the body has begun; on the job's worker
  JobFailure failed_;     // set with the ticket, when the job is first queued
  std::uint64_t ticket_ = 0;
};

}  // namespace service
