#include "base/shared_call.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace base {
namespace {

// A computation that runs until the test lets it end.
class Gate {
 public:
  std::string Compute(const std::string& answer) {
    ++runs_;
    opened_.wait();
    return answer;
  }
  void Open() { open_.set_value(); }
  int runs() const { return runs_; }

 private:
  std::atomic<int> runs_ = 0;
  std::promise<void> open_;
  std::shared_future<void> opened_ = open_.get_future().share();
};

// Waits, up to 10 s, until `count` callers wait for the running computation. A
// busy machine may take long to start the callers' threads.
bool WaitForWaiters(const SharedCall<std::string>& call, std::size_t count) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (call.Waiters() < count && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return call.Waiters() == count;
}

TEST(SharedCallTest, CallersDuringAComputationShareItsResult) {
  SharedCall<std::string> call;
  Gate gate;
  auto first = std::async(std::launch::async,
                          [&] { return call.Call([&] { return gate.Compute("first"); }); });
  while (gate.runs() == 0) std::this_thread::yield();
  std::vector<std::future<std::string>> others;
  for (int i = 0; i < 4; ++i) {
    others.push_back(std::async(std::launch::async,
                                [&] { return call.Call([&] { return gate.Compute("second"); }); }));
  }
  const bool all_wait = WaitForWaiters(call, 4);
  // Opened before any check: a failed one must not leave the computation blocked.
  gate.Open();
  ASSERT_TRUE(all_wait);

  EXPECT_EQ(first.get(), "first");
  for (auto& other : others) EXPECT_EQ(other.get(), "first");
  EXPECT_EQ(gate.runs(), 1);
  EXPECT_EQ(call.Waiters(), 0u);
}

TEST(SharedCallTest, ACallAfterTheComputationEndedComputesAfresh) {
  SharedCall<std::string> call;
  int runs = 0;
  EXPECT_EQ(call.Call([&] { return std::to_string(++runs); }), "1");
  EXPECT_EQ(call.Call([&] { return std::to_string(++runs); }), "2");
}

TEST(SharedCallTest, AnExceptionReachesEveryCallerOfThatComputation) {
  SharedCall<std::string> call;
  Gate gate;
  auto first = std::async(std::launch::async, [&] {
    return call.Call([&]() -> std::string {
      gate.Compute("");
      throw std::runtime_error("broken");
    });
  });
  while (gate.runs() == 0) std::this_thread::yield();
  auto second = std::async(std::launch::async, [&] { return call.Call([] { return "x"; }); });
  const bool waits = WaitForWaiters(call, 1);
  gate.Open();
  ASSERT_TRUE(waits);

  EXPECT_THROW(first.get(), std::runtime_error);
  EXPECT_THROW(second.get(), std::runtime_error);
  EXPECT_EQ(call.Call([] { return std::string("again"); }), "again");
}

}  // namespace
}  // namespace base
