#include "base/shared_call.hpp"

#include <gtest/gtest.h>

#include <atomic>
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

// Waits, with a bound, until `count` callers wait for the running computation.
bool WaitForWaiters(const SharedCall<std::string>& call, std::size_t count) {
  for (int i = 0; i < 10000 && call.Waiters() < count; ++i) std::this_thread::yield();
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
  ASSERT_TRUE(WaitForWaiters(call, 4));
  gate.Open();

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
  ASSERT_TRUE(WaitForWaiters(call, 1));
  gate.Open();

  EXPECT_THROW(first.get(), std::runtime_error);
  EXPECT_THROW(second.get(), std::runtime_error);
  EXPECT_EQ(call.Call([] { return std::string("again"); }), "again");
}

}  // namespace
}  // namespace base
