// Which jobs the server starts: not one whose client has gone, not more than
// the queue holds, and no new one while the replies held fill their budget.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "base/log.hpp"
#include "service/http/server_limits.hpp"
#include "test_server.hpp"

namespace service {
namespace {

using namespace std::chrono_literals;
using testing::Client;
using testing::RunningServer;

// Waits (at most 10 s) until `done` holds.
template <typename Done>
bool Eventually(Done done) {
  for (int i = 0; i < 1000 && !done(); ++i) std::this_thread::sleep_for(10ms);
  return done();
}

// A server whose GET /block job holds the one render worker until released,
// and whose other requests are jobs that read their body, count themselves and
// answer "ran", or a reply of `reply_size` bytes for GET /big.
class BlockedServer {
 public:
  explicit BlockedServer(ServerLimits limits = {}, std::size_t workers = 1)
      : released_(release_.get_future().share()),
        running_([this](std::shared_ptr<Exchange> exchange) { Serve(exchange); }, limits, workers) {
  }
  ~BlockedServer() { Release(); }

  // Starts a /block job and waits until it runs.
  std::unique_ptr<Client> Block() {
    auto client = std::make_unique<Client>(running_.Endpoint());
    client->Write("GET /block HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(blocking_.get_future().wait_for(10s), std::future_status::ready);
    return client;
  }
  void Release() {
    if (!std::exchange(released_once_, true)) release_.set_value();
  }

  RunningServer& running() { return running_; }
  int ran() const { return ran_; }

 private:
  void Serve(const std::shared_ptr<Exchange>& exchange) {
    const std::string path = exchange->request().path;
    exchange->RunJob(
        [this, path](JobExchange& job) {
          if (path == "/block") {
            blocking_.set_value();
            released_.wait_for(10s);
            return job.Send();
          }
          job.ReadBodyThen(100, [this, path](JobExchange& job, base::Result<std::string>) {
            ++ran_;
            job.response().body = path == "/big" ? std::string(32 << 20, 'x') : "ran";
            job.Send();
          });
        },
        nullptr);
  }

  std::promise<void> release_;
  std::shared_future<void> released_;
  bool released_once_ = false;
  std::promise<void> blocking_;
  std::atomic<int> ran_ = 0;
  RunningServer running_;
};

// A client that sent its whole request and then closed its side, before the
// job could start, is not served: the job is dropped unrun and logged, whether
// its body came with its head or after it.
TEST(JobAdmission, AJobWhoseClientLeftBeforeItStartedIsDroppedAndLogged) {
  const std::string head = "POST /job HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\n";
  for (bool body_later : {false, true}) {
    SCOPED_TRACE(body_later ? "body after its head" : "body with its head");
    base::ScopedLogCapture log;
    BlockedServer server;
    std::unique_ptr<Client> blocker = server.Block();
    Client leaving(server.running().Endpoint());
    if (body_later) {
      leaving.Write(head);
      std::this_thread::sleep_for(50ms);
      leaving.Write("hello");
    } else {
      leaving.Write(head + "hello");
    }
    leaving.ShutdownSend();
    if (body_later) {
      // The server sees the client go once it has read the body, which waits
      // for the job; the end of the stream must have reached it by then.
      std::this_thread::sleep_for(200ms);
    } else {
      // With the body in hand, the server sees the client go at once.
      EXPECT_TRUE(leaving.WaitClosed());
    }
    server.Release();

    EXPECT_TRUE(blocker->ReadResponses(1).starts_with("HTTP/1.1 200"));
    EXPECT_TRUE(Eventually([&] {
      return log.Contains(
          "POST \"/job\": the client went away before the job started; it was "
          "dropped");
    }));
    EXPECT_EQ(server.ran(), 0);
    EXPECT_TRUE(leaving.WaitClosed());
    EXPECT_EQ(Client::CountResponses(leaving.ReadResponses(1)), 0);
  }
}

// Past the jobs the queue may hold, a new client's job is answered 503 with
// Retry-After at once, and the jobs queued before it are served.
TEST(JobAdmission, AJobPastTheQueuesLimitIsRefusedWithRetryAfter) {
  ServerLimits limits;
  limits.waiting_jobs = 1;
  BlockedServer server(limits);
  std::unique_ptr<Client> blocker = server.Block();
  Client queued(server.running().Endpoint());
  queued.Write("POST /job HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n");
  std::this_thread::sleep_for(50ms);
  Client refused(server.running().Endpoint());
  refused.Write("POST /job HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n");

  const std::string& reply = refused.ReadResponses(1);
  EXPECT_TRUE(reply.starts_with("HTTP/1.1 503")) << reply;
  EXPECT_NE(reply.find("\r\nRetry-After: 1\r\n"), std::string::npos) << reply;
  server.Release();
  EXPECT_TRUE(queued.ReadResponses(1).ends_with("\r\n\r\nran"));
  EXPECT_EQ(server.ran(), 1);
}

// A large reply its client does not read holds the reply budget: a new job
// waits until the client has taken it, then runs.
TEST(JobAdmission, NewJobsWaitWhileUnreadRepliesFillTheBudget) {
  ServerLimits limits;
  limits.reply_bytes = 1 << 20;
  BlockedServer server(limits, 2);
  Client reader(server.running().Endpoint());
  reader.Write("GET /big HTTP/1.1\r\nHost: x\r\n\r\n");
  // Its first bytes have come: the reply is being written, and counted.
  ASSERT_FALSE(reader.ReadUntil([](const std::string& d) { return !d.empty(); }).empty());

  Client waiting(server.running().Endpoint());
  waiting.Write("POST /job HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n");
  EXPECT_EQ(waiting.ReadUntil([](const std::string& d) { return !d.empty(); }, 300ms), "");
  EXPECT_EQ(server.ran(), 1);

  EXPECT_EQ(Client::CountResponses(reader.ReadResponses(1)), 1);
  EXPECT_TRUE(waiting.ReadResponses(1).ends_with("\r\n\r\nran"));
}

}  // namespace
}  // namespace service
