#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/thread.hpp"
#include "service/http/fair_queue.hpp"

namespace service {

// Which new jobs a JobPool starts.
struct JobAdmission {
  // How many jobs may wait to start at once.
  std::size_t max_waiting = SIZE_MAX;
  // False while new jobs must wait before they start (memory held is at its
  // budget, say); the pool asks again after Wake. Called under the pool's
  // lock: it must be quick and must not call the pool.
  std::function<bool()> may_start;
};

// Runs blocking work on a fixed set of worker threads. A job takes a ticket when
// it arrives. The tasks of the clients' jobs (Start, Resume) wait in one queue
// and are taken in turn across the clients (FairQueue), each client's in the
// order queued, while the pool's admission lets them; the queue holds a
// bounded number of them, past which Start refuses a job. A task posted under
// a ticket (Post) runs before any of those, oldest ticket first. Nothing waits
// on a worker but running tasks.
//
// An idle worker that went idle last is woken first: a steady stream of jobs
// keeps landing on the same worker, whose caches still hold the last job's
// data, instead of going round all of them.
//
// A task that throws ends there: its failure function is called with what it
// threw, and the worker goes on with the next task.
//
// Once the pool has had nothing to do for `idle_delay` after running tasks,
// `on_idle` is called once on a worker (to give a burst's memory back).
class JobPool {
 public:
  using Task = std::function<void()>;
  // Called on the worker in place of the rest of a task that threw, with what it
  // threw.
  using Failure = std::function<void(std::string_view what)>;
  // Called in place of a job that is not queued, because too many wait.
  using Refusal = std::function<void()>;
  using Clock = std::chrono::steady_clock;

  JobPool(std::size_t workers, Clock::duration idle_delay, std::function<void()> on_idle,
          JobAdmission admission = {});
  // Stop.
  ~JobPool();
  JobPool(const JobPool&) = delete;
  JobPool& operator=(const JobPool&) = delete;

  // A ticket for a job that has just arrived; later jobs get larger ones.
  std::uint64_t NewTicket();

  // Queues `task`, the first task of the job `ticket` of `client`, among the
  // jobs waiting to start; `failed`, when given, answers for it if it throws.
  // When max_waiting jobs wait already, one job is refused instead: the newest
  // of the client with the most jobs waiting, when it has at least two more
  // than `client`, otherwise this one. The refused job's `refused` is called
  // on this thread before Start returns (its task is never run). Safe from any
  // thread.
  void Start(std::uint64_t ticket, std::uint64_t client, Task task, Failure failed,
             Refusal refused);

  // Queues `task`, a later task of a job Start took (say once its client has
  // sent what it waited for), as `client`'s newest task among the waiting ones;
  // never refused, though it counts against max_waiting. Safe from any thread.
  void Resume(std::uint64_t client, Task task, Failure failed);

  // Queues `task` under `ticket`, ahead of the clients' waiting tasks;
  // `failed`, when given, answers for it if it throws. Safe from any thread.
  void Post(std::uint64_t ticket, Task task, Failure failed = nullptr);

  // Memory was freed outside the pool's tasks (a large reply gone): on_idle is
  // called once the pool has been idle for idle_delay, as after running tasks.
  // Safe from any thread.
  void ReleaseWhenIdle();

  // The admission's may_start may have turned true: wakes workers for the
  // clients' waiting tasks. Safe from any thread.
  void Wake();

  // Drops what is still queued, waits for the running tasks to end and ends the
  // workers; tasks posted later are dropped. Safe more than once.
  void Stop();

  std::size_t workers() const { return threads_.size(); }

 private:
  struct Queued {
    std::uint64_t ticket;
    std::uint64_t order;  // among the tasks of one ticket: first queued, first run
    Task task;
    Failure failed;
    Refusal refused;
  };
  // A worker's own wake-up call, so that the pool chooses who wakes.
  struct Sleeper {
    std::condition_variable wake;
    bool woken = false;
  };
  // The heap's order: the smallest (ticket, order) on top.
  static bool RunsLater(const Queued& a, const Queued& b);

  void Work(Sleeper& me);
  // A task can be taken now: a posted one, or a client's while the admission
  // lets it.
  bool HasTask() const;
  // Takes the next task: a posted one first. HasTask must hold.
  Queued TakeTask();
  // Logs when the pool begins refusing jobs, and when it takes them again.
  void NoteRefusal(bool refused);
  static void RunGuarded(Queued& item);
  // Waits until there is a task or the pool stops; false when it stops. Calls
  // on_idle_ on the way when the pool has been idle long enough.
  bool WaitForTask(std::unique_lock<std::mutex>& lock, Sleeper& me);
  // Sleeps on the idle stack until woken, or until `until` when given.
  void Sleep(std::unique_lock<std::mutex>& lock, Sleeper& me,
             std::optional<Clock::time_point> until = std::nullopt);
  // Takes the worker that went idle last off the idle stack; null when none is.
  Sleeper* TakeSleeper();
  bool IdleLongEnough() const;

  const Clock::duration idle_delay_;
  const std::function<void()> on_idle_;
  const std::function<bool()> may_start_;

  std::mutex mutex_;
  std::vector<Sleeper*> idle_;  // the worker that went idle last at the back
  std::vector<Queued> queue_;   // the posted tasks, a heap under RunsLater
  FairQueue<Queued> waiting_;   // the clients' tasks
  std::size_t refused_ = 0;     // jobs refused since the queue last took jobs again
  Clock::time_point last_refusal_;
  // How long after the last refusal a job taken counts as the queue taking jobs
  // again, for the log.
  static constexpr auto kQuietBeforeTakingAgain = std::chrono::seconds(1);
  std::uint64_t next_ticket_ = 0;
  std::uint64_t next_order_ = 0;
  std::size_t running_ = 0;
  bool ran_since_idle_call_ = false;
  bool timing_idle_ = false;  // a worker waits for the idle spell to be long enough
  Clock::time_point idle_since_;
  bool stopping_ = false;
  std::vector<std::unique_ptr<Sleeper>> sleepers_;  // one per worker, as long as the pool
  std::vector<platform::Thread> threads_;           // with a stack of the program's own size
};

}  // namespace service
