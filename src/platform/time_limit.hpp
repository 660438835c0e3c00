#pragma once

#include <chrono>
#include <string>

#include "base/error.hpp"

namespace platform {

// No time limit.
inline constexpr std::chrono::milliseconds kNoTimeLimit = std::chrono::milliseconds::max();

// A time limit counted from the moment it is made, on the steady clock.
class TimeLimit {
 public:
  explicit TimeLimit(std::chrono::milliseconds limit)
      : limit_(limit), start_(std::chrono::steady_clock::now()) {}

  bool Bounded() const { return limit_ != kNoTimeLimit; }

  // The time left, zero once it has passed; kNoTimeLimit when unbounded.
  std::chrono::milliseconds Remaining() const {
    if (!Bounded()) return kNoTimeLimit;
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start_);
    return spent >= limit_ ? std::chrono::milliseconds(0) : limit_ - spent;
  }

  // "timed out after 20s" (or "after 250ms" for a limit of less than whole seconds).
  base::Error ExceededError() const {
    const bool whole_seconds = limit_.count() % 1000 == 0;
    return base::Error::Make("timed out after " + (whole_seconds
                                                       ? std::to_string(limit_.count() / 1000) + "s"
                                                       : std::to_string(limit_.count()) + "ms"));
  }

 private:
  std::chrono::milliseconds limit_;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace platform
