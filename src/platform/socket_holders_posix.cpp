#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

#include "platform/socket_holder_posix.hpp"
#include "platform/socket_holders.hpp"
#include "platform/thread.hpp"

namespace platform {
namespace {

// Looks through /proc on a thread of its own whenever a socket was asked for
// that the last look did not find.
class ProcSocketHolders : public SocketHolders {
 public:
  ProcSocketHolders() {
    base::Result<Thread> thread = StartThread([this] { Look(); });
    // Without the thread nothing is ever found, and connections are told apart
    // one by one.
    if (thread.ok()) thread_.emplace(std::move(thread).value());
  }

  ~ProcSocketHolders() override {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    if (thread_) thread_->Join();
  }

  std::optional<std::uint32_t> Holder(std::uint64_t inode) override {
    std::lock_guard lock(mutex_);
    auto found = holders_.find(inode);
    if (found != holders_.end()) return found->second;
    if (!std::exchange(wanted_, true)) changed_.notify_all();
    return std::nullopt;
  }

 private:
  using Clock = std::chrono::steady_clock;

  void Look() {
    std::unique_lock lock(mutex_);
    Clock::time_point last = Clock::now() - std::chrono::hours(1);
    for (;;) {
      changed_.wait(lock, [this] { return wanted_ || stopping_; });
      if (stopping_) return;
      const Clock::time_point next = last + std::chrono::milliseconds(kSocketLookIntervalMs);
      if (changed_.wait_until(lock, next, [this] { return stopping_; })) return;
      wanted_ = false;
      lock.unlock();
      std::unordered_map<std::uint64_t, std::uint32_t> holders = ReadSocketHolders();
      lock.lock();
      holders_ = std::move(holders);
      last = Clock::now();
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::unordered_map<std::uint64_t, std::uint32_t> holders_;
  bool wanted_ = false;
  bool stopping_ = false;
  std::optional<Thread> thread_;
};

}  // namespace

std::unique_ptr<SocketHolders> SystemSocketHolders() {
  return std::make_unique<ProcSocketHolders>();
}

}  // namespace platform
