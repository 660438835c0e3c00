#include "service/http/job_pool.hpp"

#include <algorithm>
#include <exception>
#include <string>
#include <system_error>
#include <utility>

#include "base/log.hpp"

namespace service {

JobPool::JobPool(std::size_t workers, Clock::duration idle_delay, std::function<void()> on_idle,
                 JobAdmission admission)
    : idle_delay_(idle_delay),
      on_idle_(std::move(on_idle)),
      may_start_(std::move(admission.may_start)),
      waiting_(admission.max_waiting) {
  workers = std::max<std::size_t>(workers, 1);
  idle_.reserve(workers);
  sleepers_.reserve(workers);
  threads_.reserve(workers);
  for (std::size_t i = 0; i < workers; ++i) {
    Sleeper& sleeper = *sleepers_.emplace_back(std::make_unique<Sleeper>());
    base::Result<platform::Thread> thread =
        platform::StartThread([this, &sleeper] { Work(sleeper); });
    // What std::thread throws when it cannot start one.
    if (!thread.ok())
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                              thread.error().message());
    threads_.push_back(std::move(thread).value());
  }
}

JobPool::~JobPool() { Stop(); }

void JobPool::Stop() {
  std::vector<Queued> dropped;
  std::vector<Queued> not_started;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    dropped.swap(queue_);
    not_started = waiting_.TakeAll();
    idle_.clear();
  }
  for (auto& sleeper : sleepers_) sleeper->wake.notify_one();
  // Dropped tasks may post again; they go after the lock is released.
  dropped.clear();
  not_started.clear();
  for (platform::Thread& thread : threads_) thread.Join();
}

std::uint64_t JobPool::NewTicket() {
  std::lock_guard lock(mutex_);
  return next_ticket_++;
}

void JobPool::Start(std::uint64_t ticket, std::uint64_t client, Task task, Failure failed,
                    Refusal refused) {
  Sleeper* sleeper = nullptr;
  std::optional<Queued> left_out;
  {
    std::lock_guard lock(mutex_);
    // The server is being torn down; the task is dropped with its exchange.
    if (stopping_) return;
    left_out = waiting_.Push(client, Queued{ticket, next_order_++, std::move(task),
                                            std::move(failed), std::move(refused)});
    NoteRefusal(left_out.has_value());
    if (HasTask()) sleeper = TakeSleeper();
  }
  if (sleeper) sleeper->wake.notify_one();
  if (left_out && left_out->refused) left_out->refused();
}

void JobPool::Resume(std::uint64_t client, Task task, Failure failed) {
  Sleeper* sleeper = nullptr;
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    waiting_.PushAlways(client,
                        Queued{0, next_order_++, std::move(task), std::move(failed), nullptr});
    if (HasTask()) sleeper = TakeSleeper();
  }
  if (sleeper) sleeper->wake.notify_one();
}

void JobPool::NoteRefusal(bool refused) {
  const Clock::time_point now = Clock::now();
  if (refused) {
    if (refused_++ == 0) {
      base::Logf("job queue full ({} jobs waiting): new jobs are refused", waiting_.size());
    }
    last_refusal_ = now;
    return;
  }
  // Under a flood, refusals and jobs taken alternate: the queue counts as
  // taking jobs again once a job is taken after a quiet spell, so the log gets
  // two lines per flood, not two per job.
  if (refused_ > 0 && now - last_refusal_ >= kQuietBeforeTakingAgain) {
    base::Logf("job queue: taking new jobs again, after refusing {}", refused_);
    refused_ = 0;
  }
}

void JobPool::ReleaseWhenIdle() {
  Sleeper* sleeper = nullptr;
  {
    std::lock_guard lock(mutex_);
    if (stopping_ || ran_since_idle_call_) return;
    ran_since_idle_call_ = true;
    if (running_ == 0 && queue_.empty() && waiting_.empty()) idle_since_ = Clock::now();
    // A worker that times the idle spell already will call it.
    if (!timing_idle_) sleeper = TakeSleeper();
  }
  if (sleeper) sleeper->wake.notify_one();
}

void JobPool::Wake() {
  std::vector<Sleeper*> woken;
  {
    std::lock_guard lock(mutex_);
    if (stopping_ || !HasTask()) return;
    while (woken.size() < waiting_.size() + queue_.size()) {
      Sleeper* sleeper = TakeSleeper();
      if (!sleeper) break;
      woken.push_back(sleeper);
    }
  }
  for (Sleeper* sleeper : woken) sleeper->wake.notify_one();
}

void JobPool::Post(std::uint64_t ticket, Task task, Failure failed) {
  Sleeper* sleeper = nullptr;
  {
    std::lock_guard lock(mutex_);
    // The server is being torn down; the task is dropped with its exchange.
    if (stopping_) return;
    queue_.push_back(Queued{ticket, next_order_++, std::move(task), std::move(failed), nullptr});
    std::push_heap(queue_.begin(), queue_.end(), RunsLater);
    sleeper = TakeSleeper();
  }
  // Sleepers live as long as the pool, so the call may come after the unlock.
  if (sleeper) sleeper->wake.notify_one();
}

bool JobPool::RunsLater(const Queued& a, const Queued& b) {
  return a.ticket != b.ticket ? a.ticket > b.ticket : a.order > b.order;
}

JobPool::Sleeper* JobPool::TakeSleeper() {
  if (idle_.empty()) return nullptr;
  Sleeper* sleeper = idle_.back();
  idle_.pop_back();
  sleeper->woken = true;
  return sleeper;
}

void JobPool::Work(Sleeper& me) {
  std::unique_lock lock(mutex_);
  while (WaitForTask(lock, me)) {
    Queued item = TakeTask();
    ++running_;
    lock.unlock();
    RunGuarded(item);
    // The task's captures go before the pool counts itself idle.
    item = Queued{};
    lock.lock();
    --running_;
    ran_since_idle_call_ = true;
    if (running_ == 0 && queue_.empty() && waiting_.empty()) idle_since_ = Clock::now();
  }
}

bool JobPool::HasTask() const {
  return !queue_.empty() || (!waiting_.empty() && (!may_start_ || may_start_()));
}

JobPool::Queued JobPool::TakeTask() {
  if (queue_.empty()) return waiting_.Pop();
  std::pop_heap(queue_.begin(), queue_.end(), RunsLater);
  Queued item = std::move(queue_.back());
  queue_.pop_back();
  return item;
}

void JobPool::RunGuarded(Queued& item) {
  std::string what;
  try {
    item.task();
    return;
  } catch (const std::exception& error) {
    what = error.what();
  } catch (...) {
    what = "unknown exception";
  }
  if (!item.failed) return;
  try {
    item.failed(what);
  } catch (...) {
    // Even the failure's reply could not be made (out of memory, say); the
    // exchange still answers when it goes, and the worker goes on.
  }
}

bool JobPool::WaitForTask(std::unique_lock<std::mutex>& lock, Sleeper& me) {
  for (;;) {
    if (stopping_) return false;
    if (HasTask()) return true;
    // One worker, the last to finish, times the idle spell; the others sleep.
    if (!ran_since_idle_call_ || running_ > 0 || timing_idle_) {
      Sleep(lock, me);
      continue;
    }
    if (!IdleLongEnough()) {
      timing_idle_ = true;
      Sleep(lock, me, idle_since_ + idle_delay_);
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

void JobPool::Sleep(std::unique_lock<std::mutex>& lock, Sleeper& me,
                    std::optional<Clock::time_point> until) {
  me.woken = false;
  idle_.push_back(&me);
  auto woken = [&] { return me.woken || stopping_; };
  if (until) {
    me.wake.wait_until(lock, *until, woken);
  } else {
    me.wake.wait(lock, woken);
  }
  // Timed out: still on the idle stack.
  if (!me.woken) std::erase(idle_, &me);
}

}  // namespace service
