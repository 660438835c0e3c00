#include "service/http/job_pool.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace service {
namespace {

using namespace std::chrono_literals;

// A latch the test opens; tasks wait on it (at most 10 s, so that a failed
// check never hangs the test).
class Gate {
 public:
  void Open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  void Wait() {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, 10s, [this] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
};

// Waits (at most 10 s) until `done` holds.
template <typename Done>
bool Eventually(Done done) {
  for (int i = 0; i < 1000 && !done(); ++i) std::this_thread::sleep_for(10ms);
  return done();
}

// What the tasks did, in order, safe from any thread.
class Record {
 public:
  void Add(std::string what) {
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(what));
  }
  std::vector<std::string> entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> entries_;
};

TEST(JobPool, RunsQueuedTasksOldestTicketFirst) {
  JobPool pool(1, 1h, nullptr);
  Gate gate;
  Record record;
  std::uint64_t busy = pool.NewTicket();
  std::uint64_t first = pool.NewTicket();
  std::uint64_t second = pool.NewTicket();
  std::uint64_t third = pool.NewTicket();
  pool.Post(busy, [&] { gate.Wait(); });
  // A job that arrived early comes back (its body read) after later ones queued.
  pool.Post(third, [&] { record.Add("third"); });
  pool.Post(second, [&] { record.Add("second a"); });
  pool.Post(first, [&] { record.Add("first"); });
  pool.Post(second, [&] { record.Add("second b"); });
  gate.Open();

  ASSERT_TRUE(Eventually([&] { return record.entries().size() == 4; }));
  EXPECT_EQ(record.entries(), (std::vector<std::string>{"first", "second a", "second b", "third"}));
}

TEST(JobPool, RunsNoMoreTasksAtOnceThanItHasWorkers) {
  JobPool pool(3, 1h, nullptr);
  Gate gate;
  std::atomic<int> running{0};
  std::atomic<int> most{0};
  std::atomic<int> done{0};
  for (int i = 0; i < 12; ++i) {
    pool.Post(pool.NewTicket(), [&] {
      int now = ++running;
      int seen = most;
      while (now > seen && !most.compare_exchange_weak(seen, now)) {
      }
      gate.Wait();
      --running;
      ++done;
    });
  }
  ASSERT_TRUE(Eventually([&] { return running == 3; })) << "every worker takes a task";
  EXPECT_EQ(most, 3);
  gate.Open();
  ASSERT_TRUE(Eventually([&] { return done == 12; }));
  EXPECT_EQ(most, 3);
}

TEST(JobPool, GivesTheNextTaskToTheWorkerThatWentIdleLast) {
  JobPool pool(4, 1h, nullptr);
  std::vector<std::thread::id> ran_on;
  for (int i = 0; i < 20; ++i) {
    auto ran = std::make_shared<std::promise<std::thread::id>>();
    std::future<std::thread::id> worker = ran->get_future();
    pool.Post(pool.NewTicket(), [ran] { ran->set_value(std::this_thread::get_id()); });
    ASSERT_EQ(worker.wait_for(10s), std::future_status::ready);
    ran_on.push_back(worker.get());
    // Time for the worker to go back to sleep before the next task comes.
    std::this_thread::sleep_for(10ms);
  }
  int same_as_before = 0;
  for (std::size_t i = 1; i < ran_on.size(); ++i) same_as_before += ran_on[i] == ran_on[i - 1];
  // A worker held up on a busy machine may miss its turn now and then; a pool
  // that hands tasks round its workers misses nearly every time.
  EXPECT_GE(same_as_before, 15) << "one task after another stays on one worker";
}

TEST(JobPool, CallsOnIdleOnceAfterABurstAndNotWhileIdleWithoutWork) {
  std::atomic<int> idle_calls{0};
  std::atomic<int> ran{0};
  JobPool pool(2, 20ms, [&] { ++idle_calls; });
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(idle_calls, 0) << "nothing ran yet";

  for (int i = 0; i < 5; ++i) pool.Post(pool.NewTicket(), [&] { ++ran; });
  ASSERT_TRUE(Eventually([&] { return idle_calls == 1; }));
  EXPECT_EQ(ran, 5);
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(idle_calls, 1) << "once per burst";

  pool.Post(pool.NewTicket(), [&] { ++ran; });
  EXPECT_TRUE(Eventually([&] { return idle_calls == 2; }));
}

TEST(JobPool, StopDropsQueuedTasksAndWaitsForRunningOnes) {
  JobPool pool(1, 1h, nullptr);
  Gate gate;
  std::atomic<bool> started{false};
  std::atomic<bool> finished{false};
  std::atomic<bool> queued_ran{false};
  pool.Post(pool.NewTicket(), [&] {
    started = true;
    gate.Wait();
    finished = true;
  });
  pool.Post(pool.NewTicket(), [&] { queued_ran = true; });
  ASSERT_TRUE(Eventually([&] { return started.load(); }));

  std::thread opener([&] {
    std::this_thread::sleep_for(50ms);
    gate.Open();
  });
  pool.Stop();
  opener.join();
  EXPECT_TRUE(finished) << "Stop waited for the running task";
  EXPECT_FALSE(queued_ran);
  pool.Post(pool.NewTicket(), [&] { queued_ran = true; });
  EXPECT_FALSE(queued_ran);
}

TEST(JobPool, ATaskThatThrowsIsAnsweredByItsFailureAndTheWorkerGoesOn) {
  JobPool pool(1, 1h, nullptr);
  std::promise<std::string> failed;
  std::promise<void> next_ran;
  pool.Post(
      pool.NewTicket(), [] { throw std::runtime_error("boom"); },
      [&](std::string_view what) { failed.set_value(std::string(what)); });
  pool.Post(pool.NewTicket(), [] { throw 42; });
  pool.Post(pool.NewTicket(), [&] { next_ran.set_value(); });

  auto what = failed.get_future();
  ASSERT_EQ(what.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(what.get(), "boom");
  EXPECT_EQ(next_ran.get_future().wait_for(10s), std::future_status::ready);
}

// The clients' tasks run one client after another, the oldest of each client
// first, a resumed task after the client's earlier ones; a posted task goes
// before them all.
TEST(JobPool, RunsTheClientsTasksInTurnAfterThePostedOnes) {
  JobPool pool(1, 1h, nullptr);
  Gate gate;
  Record record;
  std::atomic<int> done = 0;
  auto job = [&](std::string name) {
    return [&record, &done, name] {
      record.Add(name);
      ++done;
    };
  };
  const std::uint64_t started = pool.NewTicket();
  std::promise<void> running;
  pool.Start(
      started, 9, [&] { running.set_value(), gate.Wait(); }, nullptr, nullptr);
  ASSERT_EQ(running.get_future().wait_for(10s), std::future_status::ready);
  for (const char* name : {"a1", "a2", "a3"})
    pool.Start(pool.NewTicket(), 1, job(name), nullptr, nullptr);
  pool.Start(pool.NewTicket(), 2, job("b1"), nullptr, nullptr);
  pool.Start(pool.NewTicket(), 3, job("c1"), nullptr, nullptr);
  pool.Resume(2, job("b resumed"), nullptr);
  pool.Post(started, job("posted"));
  gate.Open();

  ASSERT_TRUE(Eventually([&] { return done == 7; }));
  EXPECT_EQ(record.entries(),
            (std::vector<std::string>{"posted", "a1", "b1", "c1", "a2", "b resumed", "a3"}));
}

// A pool of one worker, held busy, whose queue holds three jobs; records which
// jobs ran and which were refused.
class FullQueueTest : public ::testing::Test {
 protected:
  FullQueueTest() {
    std::promise<void> running;
    pool_.Start(
        pool_.NewTicket(), 9, [&] { running.set_value(), gate_.Wait(); }, nullptr, nullptr);
    EXPECT_EQ(running.get_future().wait_for(10s), std::future_status::ready);
  }
  ~FullQueueTest() override { gate_.Open(); }

  void Start(std::uint64_t client, std::string name) {
    pool_.Start(
        pool_.NewTicket(), client, [this, name] { ran_.Add(name); }, nullptr,
        [this, name] { refused_.Add(name); });
  }
  void Resume(std::uint64_t client, std::string name) {
    pool_.Resume(
        client, [this, name] { ran_.Add(name); }, nullptr);
  }
  // Lets the worker go and waits until `count` jobs have run; what ran.
  std::vector<std::string> RunAll(std::size_t count) {
    gate_.Open();
    EXPECT_TRUE(Eventually([&] { return ran_.entries().size() == count; }));
    return ran_.entries();
  }

  Gate gate_;
  Record ran_;
  Record refused_;
  JobPool pool_{1, 1h, nullptr, {.max_waiting = 3, .may_start = nullptr}};
};

// A full queue refuses the newest job of a client holding far more of it than
// the newcomer, and otherwise the newcomer; a refused job never runs.
TEST_F(FullQueueTest, RefusesTheNewcomerOrTheNewestJobOfTheLargestClient) {
  Start(1, "a1");
  Start(1, "a2");
  Start(1, "a3");
  Start(2, "b1");  // a holds 3, b none: a's newest makes room
  Start(3, "c1");  // a holds 2, c none: a's newest again
  Start(4, "d1");  // a holds 1 like b and c: the newcomer is refused
  EXPECT_EQ(refused_.entries(), (std::vector<std::string>{"a3", "a2", "d1"}));
  EXPECT_EQ(RunAll(3), (std::vector<std::string>{"a1", "b1", "c1"}));
}

// A resumed job's task is never the one taken out to make room: the job has
// begun, and nothing would answer it. The largest client's newest new job goes
// instead, or the newcomer when the client has none.
TEST_F(FullQueueTest, NeverRefusesAResumedJob) {
  Start(1, "a1");
  Resume(1, "a resumed");
  Resume(1, "a resumed again");
  Start(2, "b1");  // a holds 3, b none: a1, a's one new job, makes room
  Start(3, "c1");  // a holds 2 resumed tasks and no new job: the newcomer goes
  EXPECT_EQ(refused_.entries(), (std::vector<std::string>{"a1", "c1"}));
  EXPECT_EQ(RunAll(3), (std::vector<std::string>{"a resumed", "b1", "a resumed again"}));
}

// While the admission holds new jobs back they wait, and a started job's task
// still runs; Wake lets them start once it allows.
TEST(JobPool, NewJobsWaitWhileTheAdmissionHoldsThemBack) {
  std::atomic<bool> may_start = false;
  JobPool pool(2, 1h, nullptr, {.max_waiting = 10, .may_start = [&] { return may_start.load(); }});
  Record record;
  pool.Start(
      pool.NewTicket(), 1, [&] { record.Add("new"); }, nullptr, nullptr);
  pool.Post(pool.NewTicket(), [&] { record.Add("started"); });
  ASSERT_TRUE(Eventually([&] { return !record.entries().empty(); }));
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(record.entries(), std::vector<std::string>{"started"});

  may_start = true;
  pool.Wake();
  ASSERT_TRUE(Eventually([&] { return record.entries().size() == 2; }));
  EXPECT_EQ(record.entries().back(), "new");
}

// Memory freed outside the tasks (a large reply gone) is given back once the
// pool has been idle long enough, once however often it is asked meanwhile.
TEST(JobPool, ReleasesOnceWhenAskedWithoutTasks) {
  std::atomic<int> idle_calls = 0;
  JobPool pool(2, 20ms, [&] { ++idle_calls; });
  pool.ReleaseWhenIdle();
  pool.ReleaseWhenIdle();
  ASSERT_TRUE(Eventually([&] { return idle_calls == 1; }));
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(idle_calls, 1);
}

}  // namespace
}  // namespace service
