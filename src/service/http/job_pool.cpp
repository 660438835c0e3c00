#include "service/http/job_pool.hpp"

#include <algorithm>
#include <utility>

namespace service {

JobPool::JobPool(std::size_t workers, Clock::duration idle_delay, std::function<void()> on_idle)
    : idle_delay_(idle_delay), on_idle_(std::move(on_idle)) {
  threads_.reserve(std::max<std::size_t>(workers, 1));
  for (std::size_t i = 0; i < std::max<std::size_t>(workers, 1); ++i) {
    threads_.emplace_back([this] { Work(); });
  }
}

JobPool::~JobPool() { Stop(); }

void JobPool::Stop() {
  std::vector<Queued> dropped;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    dropped.swap(queue_);
  }
  changed_.notify_all();
  // Dropped tasks may post again; they go after the lock is released.
  dropped.clear();
  for (std::thread& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
}

std::uint64_t JobPool::NewTicket() {
  std::lock_guard lock(mutex_);
  return next_ticket_++;
}

void JobPool::Post(std::uint64_t ticket, Task task) {
  {
    std::lock_guard lock(mutex_);
    // The server is being torn down; the task is dropped with its exchange.
    if (stopping_) return;
    queue_.push_back(Queued{ticket, next_order_++, std::move(task)});
    std::push_heap(queue_.begin(), queue_.end(), RunsLater);
  }
  changed_.notify_one();
}

bool JobPool::RunsLater(const Queued& a, const Queued& b) {
  return a.ticket != b.ticket ? a.ticket > b.ticket : a.order > b.order;
}

void JobPool::Work() {
  std::unique_lock lock(mutex_);
  while (WaitForTask(lock)) {
    std::pop_heap(queue_.begin(), queue_.end(), RunsLater);
    Task task = std::move(queue_.back().task);
    queue_.pop_back();
    ++running_;
    lock.unlock();
    task();
    // The task's captures go before the pool counts itself idle.
    task = nullptr;
    lock.lock();
    --running_;
    ran_since_idle_call_ = true;
    if (running_ == 0 && queue_.empty()) idle_since_ = Clock::now();
  }
}

bool JobPool::WaitForTask(std::unique_lock<std::mutex>& lock) {
  for (;;) {
    if (stopping_) return false;
    if (!queue_.empty()) return true;
    // One worker, the last to finish, times the idle spell; the others sleep.
    if (!ran_since_idle_call_ || running_ > 0 || timing_idle_) {
      changed_.wait(lock);
      continue;
    }
    if (!IdleLongEnough()) {
      timing_idle_ = true;
      changed_.wait_until(lock, idle_since_ + idle_delay_);
      timing_idle_ = false;
      continue;
    }
    ran_since_idle_call_ = false;
    lock.unlock();
    if (on_idle_) on_idle_();
    lock.lock();
  }
}

bool JobPool::IdleLongEnough() const { return Clock::now() >= idle_since_ + idle_delay_; }

}  // namespace service
