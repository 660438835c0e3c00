// The one-thread discipline of GtkLoop, with GLib only (no display needed).
#include "desktop/gtk_loop.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>
#include <vector>

namespace desktop {
namespace {

using std::chrono::seconds;

// Calls `fn` on the default context after `ms` milliseconds.
void After(int ms, std::function<void()> fn) {
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, ms,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(fn)),
      [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

// Work that finishes later, from a timer, as a dialog finishes from its response.
GtkLoop::Work FinishLater(std::thread::id* ran_on) {
  return [ran_on](std::function<void()> done) {
    *ran_on = std::this_thread::get_id();
    After(20, std::move(done));
  };
}

// Runs the main loop on this thread; a watchdog ends it should a test go wrong.
void RunMainLoop(
    const std::function<void()>& on_start, const std::function<void()>& on_stop = [] {}) {
  std::atomic<bool> stopped{false};
  std::thread watchdog([&] {
    for (int i = 0; i < 200 && !stopped; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!stopped) {
      ADD_FAILURE() << "main loop still running after 10 s";
      GtkLoop::Instance().Quit();
    }
  });
  GtkLoop::Instance().RunMainLoop(on_start, on_stop);
  stopped = true;
  watchdog.join();
}

TEST(GtkLoop, WithoutAMainLoopRunsOnTheCallingThreadUntilTheWorkIsDone) {
  std::thread::id ran_on;
  GtkLoop::Instance().Run(FinishLater(&ran_on));
  EXPECT_EQ(ran_on, std::this_thread::get_id());

  std::thread other([&] { GtkLoop::Instance().Run(FinishLater(&ran_on)); });
  std::thread::id other_id = other.get_id();
  other.join();
  EXPECT_EQ(ran_on, other_id);
}

TEST(GtkLoop, HandsWorkFromOtherThreadsToTheMainLoopThread) {
  const std::thread::id loop_thread = std::this_thread::get_id();
  std::vector<std::thread::id> ran_on(4);
  std::vector<std::thread> callers;
  RunMainLoop([&] {
    for (std::thread::id& id : ran_on) {
      callers.emplace_back([&id] { GtkLoop::Instance().Run(FinishLater(&id)); });
    }
    std::thread([&] {
      for (std::thread& caller : callers) caller.join();
      GtkLoop::Instance().Quit();
    }).detach();
  });
  for (const std::thread::id& id : ran_on) EXPECT_EQ(id, loop_thread);
}

TEST(GtkLoop, CallsFromTheLoopThreadItselfRunNestedInsteadOfWaiting) {
  bool nested_done = false;
  RunMainLoop([&] {
    std::thread::id ran_on;
    GtkLoop::Instance().Run(FinishLater(&ran_on));  // would deadlock if handed over
    nested_done = ran_on == std::this_thread::get_id();
    GtkLoop::Instance().Quit();
  });
  EXPECT_TRUE(nested_done);
}

TEST(GtkLoop, QuitBeforeTheLoopIteratesIsNotLost) {
  // Quit arrives from another thread while the start action still runs.
  RunMainLoop([] { std::thread([] { GtkLoop::Instance().Quit(); }).join(); });
  SUCCEED();
}

TEST(GtkLoop, QuitWithoutAMainLoopChangesNothing) {
  GtkLoop::Instance().Quit();
  bool ran = false;
  GtkLoop::Instance().RunSync([&] { ran = true; });
  EXPECT_TRUE(ran);
  // The earlier Quit must not end the next main loop at once.
  bool quit_by_test = false;
  RunMainLoop([&] {
    After(50, [&] {
      quit_by_test = true;
      GtkLoop::Instance().Quit();
    });
  });
  EXPECT_TRUE(quit_by_test);
}

TEST(GtkLoop, WorkHandedOverBeforeTheLoopEndsStillFinishes) {
  std::promise<void> started;
  std::future<void> caller_done;
  bool stop_ran = false;
  RunMainLoop(
      [&] {
        caller_done = std::async(std::launch::async, [&] {
          GtkLoop::Instance().Run([&](std::function<void()> done) {
            started.set_value();
            After(100, std::move(done));  // finishes after the loop was told to quit
          });
        });
        std::thread([&] {
          started.get_future().wait();
          GtkLoop::Instance().Quit();
        }).detach();
      },
      [&] { stop_ran = true; });
  EXPECT_TRUE(stop_ran);
  ASSERT_EQ(caller_done.wait_for(seconds(5)), std::future_status::ready);
}

TEST(GtkLoop, OneThreadAtATimeWhenNoMainLoopRuns) {
  std::atomic<int> inside{0};
  std::atomic<int> most_inside{0};
  auto work = [&](std::function<void()> done) {
    int now = ++inside;
    most_inside = std::max(most_inside.load(), now);
    After(30, [&inside, done = std::move(done)] {
      --inside;
      done();
    });
  };
  std::vector<std::thread> threads;
  for (int i = 0; i < 3; ++i) threads.emplace_back([&] { GtkLoop::Instance().Run(work); });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(most_inside, 1);
}

}  // namespace
}  // namespace desktop
