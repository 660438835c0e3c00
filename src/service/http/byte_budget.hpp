#pragma once

#include <cstddef>
#include <functional>
#include <mutex>

namespace service {

// The bytes of replies the server's connections hold at once, against a limit.
// Once they reach it the budget is spent, and new jobs wait before they start
// until a reply has gone and the bytes are back under the limit. Safe from any
// thread.
class ByteBudget {
 public:
  // Bytes counted against the budget until the share is destroyed or reset.
  class Share {
   public:
    Share() = default;
    Share(Share&& other) noexcept;
    Share& operator=(Share&& other) noexcept;
    ~Share() { Reset(); }

    // Gives the bytes back.
    void Reset();

   private:
    friend class ByteBudget;
    Share(ByteBudget* budget, std::size_t bytes) : budget_(budget), bytes_(bytes) {}
    ByteBudget* budget_ = nullptr;
    std::size_t bytes_ = 0;
  };

  explicit ByteBudget(std::size_t limit) : limit_(limit) {}
  ByteBudget(const ByteBudget&) = delete;
  ByteBudget& operator=(const ByteBudget&) = delete;

  // Counts `bytes` until the share goes; whatever the budget holds already.
  // The budget must outlive the share.
  Share Take(std::size_t bytes);
  // True while the bytes held reach the limit.
  bool Spent() const;
  std::size_t held() const;

  // `room` is called, from the thread that gave bytes back, each time the bytes
  // held fall back under the limit. Set once, before any share is taken.
  void OnRoom(std::function<void()> room) { room_ = std::move(room); }

 private:
  void Give(std::size_t bytes);

  const std::size_t limit_;
  mutable std::mutex mutex_;
  std::size_t held_ = 0;
  std::function<void()> room_;
};

}  // namespace service
