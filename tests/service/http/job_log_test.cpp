// A job's log lines and its reply: whatever a job logged before it answered is
// in the log file once the client has the answer, even while the job goes on.

#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "base/log.hpp"
#include "platform/testing.hpp"
#include "service/handler.hpp"
#include "service/http/test_server.hpp"

namespace service::testing {
namespace {

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Logs in both of its steps, answers, then waits until the test lets it end.
class LoggingJob : public JobHandler {
 public:
  explicit LoggingJob(std::shared_future<void> released) : released_(std::move(released)) {}

 protected:
  void Run(JobExchange& job) const override {
    base::Log("first step line");
    job.ReadBodyThen(1024, [released = released_](JobExchange& job, base::Result<std::string>) {
      base::Log("body step line");
      job.Send();
      released.wait();
    });
  }

 private:
  std::shared_future<void> released_;
};

TEST(JobLogTest, LinesLoggedBeforeTheReplyAreInTheFileWhenTheReplyArrives) {
  testing_support::TempDir dir;
  for (const bool body_with_head : {true, false}) {
    SCOPED_TRACE(body_with_head ? "body with the head" : "body after the head");
    const std::string log_path = dir / (body_with_head ? "with.log" : "after.log");
    ASSERT_FALSE(base::SetLogFile(log_path, false));
    std::promise<void> release;
    auto job = std::make_shared<LoggingJob>(release.get_future().share());
    RunningServer server([job](std::shared_ptr<Exchange> exchange) { job->Serve(exchange); });
    Client client(server.Endpoint());
    const std::string head = "POST /job HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\n";
    if (body_with_head) {
      client.Write(head + "{}");
    } else {
      client.Write(head);
      // The first step's lines come once it has ended, waiting for the body.
      for (int i = 0; i < 500 && FileText(log_path).find(" first step line\n") == std::string::npos;
           ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      client.Write("{}");
    }
    client.ReadUntil(
        [](const std::string& got) { return got.find("\r\n\r\n") != std::string::npos; });
    const std::string log = FileText(log_path);
    release.set_value();
    EXPECT_NE(log.rfind(" first step line\n"), std::string::npos) << log;
    EXPECT_GT(log.rfind(" body step line\n"), log.rfind(" first step line\n")) << log;
  }
}

}  // namespace
}  // namespace service::testing
