#pragma once

#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "service/handler.hpp"

namespace service::testing {

// An exchange held in memory: a request, a body to read, and what the handler
// answered. A job runs at once on the calling thread, its body and waiting steps
// too, and a step that throws is answered for as the server does. Safe to wait on
// from the test thread while another thread answers.
class FakeExchange : public Exchange, public JobExchange {
 public:
  explicit FakeExchange(Request request, std::string body = "")
      : request_(std::move(request)), body_(std::move(body)) {}

  // `target` as sent; the request's path is the target without its query.
  static std::shared_ptr<FakeExchange> Make(std::string method, std::string target,
                                            HeaderList headers = {}, std::string body = "") {
    Request request;
    request.method = std::move(method);
    request.path = target.substr(0, target.find('?'));
    request.target = std::move(target);
    request.headers = std::move(headers);
    request.remote_address = "127.0.0.1:40000";
    return std::make_shared<FakeExchange>(std::move(request), std::move(body));
  }

  const Request& request() const override { return request_; }
  Response& response() override { return response_; }

  void Send() override {
    std::lock_guard lock(mutex_);
    if (answered_) return;
    answered_ = true;
    sent_ = response_;
    changed_.notify_all();
  }

  using Exchange::RunJob;
  void RunJob(JobStep step, JobFailure failed, JobRefusal) override {
    try {
      step(*this);
    } catch (const std::exception& error) {
      failed(*this, error.what());
    }
  }

  void RunWaiting(JobStep step) override {
    {
      std::lock_guard lock(mutex_);
      ++waiting_steps_;
    }
    step(*this);
  }

  void ReadBodyThen(std::size_t limit, BodyStep next) override {
    base::Result<std::string> body = body_error_
                                         ? base::Result<std::string>(body_error_)
                                         : base::Result<std::string>(body_.substr(0, limit));
    {
      std::lock_guard lock(mutex_);
      ++body_reads_;
    }
    next(*this, std::move(body));
  }

  void AcceptWebSocket(std::shared_ptr<WebSocketConversation> conversation) override {
    std::lock_guard lock(mutex_);
    if (answered_) return;
    answered_ = true;
    conversation_ = std::move(conversation);
    changed_.notify_all();
  }

  void FailBodyRead(base::Error error) { body_error_ = std::move(error); }

  // Waits (at most 10 s) for the answer; false when none came.
  bool WaitAnswered() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [this] { return answered_; });
  }

  bool answered() const {
    std::lock_guard lock(mutex_);
    return answered_;
  }
  // The response as it was when sent.
  Response sent() const {
    std::lock_guard lock(mutex_);
    return sent_;
  }
  int body_reads() const {
    std::lock_guard lock(mutex_);
    return body_reads_;
  }
  // How many steps were handed to the workers kept for waiting.
  int waiting_steps() const {
    std::lock_guard lock(mutex_);
    return waiting_steps_;
  }
  std::shared_ptr<WebSocketConversation> conversation() const {
    std::lock_guard lock(mutex_);
    return conversation_;
  }

 private:
  const Request request_;
  const std::string body_;
  base::Error body_error_;
  Response response_;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool answered_ = false;
  Response sent_;
  int body_reads_ = 0;
  int waiting_steps_ = 0;
  std::shared_ptr<WebSocketConversation> conversation_;
};

// A handler that records that it was reached and answers 200 "next".
class RecordingHandler : public Handler {
 public:
  void Serve(std::shared_ptr<Exchange> exchange) override {
    ++calls;
    exchange->response().body = "next";
    exchange->Send();
  }
  int calls = 0;
};

}  // namespace service::testing
