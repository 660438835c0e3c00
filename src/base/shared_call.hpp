#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <future>
#include <mutex>

namespace base {

// Lets callers that need the same answer at the same moment share one
// computation: a call made while another caller's computation runs waits for it
// and returns its result (or its exception); a call made when none runs
// computes itself. Nothing is kept afterwards: the next call computes afresh.
// Safe from any thread.
template <typename T>
class SharedCall {
 public:
  T Call(const std::function<T()>& compute) {
    std::promise<T> promise;
    std::shared_future<T> result;
    bool computes = false;
    {
      std::lock_guard lock(mu_);
      if (running_.valid()) {
        result = running_;
        ++waiters_;
      } else {
        result = running_ = promise.get_future().share();
        computes = true;
      }
    }
    if (!computes) {
      result.wait();
      std::lock_guard lock(mu_);
      --waiters_;
    } else {
      try {
        promise.set_value(compute());
      } catch (...) {
        promise.set_exception(std::current_exception());
      }
      std::lock_guard lock(mu_);
      running_ = {};
    }
    return result.get();
  }

  // How many callers wait for a running computation right now (for tests).
  std::size_t Waiters() const {
    std::lock_guard lock(mu_);
    return waiters_;
  }

 private:
  mutable std::mutex mu_;
  std::shared_future<T> running_;  // valid while a computation runs
  std::size_t waiters_ = 0;
};

}  // namespace base
