#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "service/handler.hpp"

namespace service::testing {

// An exchange held in memory: a request, a body to read, and what the handler
// answered. Safe to wait on from the test thread while a job answers.
class FakeExchange : public Exchange {
 public:
  explicit FakeExchange(Request request, std::string body = "")
      : request_(std::move(request)), body_(std::move(body)) {}

  static std::shared_ptr<FakeExchange> Make(std::string method, std::string path,
                                            HeaderList headers = {}, std::string body = "") {
    Request request;
    request.method = std::move(method);
    request.target = path;
    request.path = std::move(path);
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

  base::Result<std::string> ReadBody(std::size_t limit) override {
    std::lock_guard lock(mutex_);
    ++body_reads_;
    if (body_error_) return body_error_;
    return body_.substr(0, limit);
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
