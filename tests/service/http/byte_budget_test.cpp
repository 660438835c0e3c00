#include "service/http/byte_budget.hpp"

#include <gtest/gtest.h>

#include <utility>

namespace service {
namespace {

// The budget is spent once the shares reach the limit, and says so once each
// time they fall back under it, whichever share goes.
TEST(ByteBudget, IsSpentAtItsLimitAndCallsOnceWhenBackUnderIt) {
  ByteBudget budget(100);
  int room_calls = 0;
  budget.OnRoom([&] { ++room_calls; });

  ByteBudget::Share small = budget.Take(40);
  EXPECT_FALSE(budget.Spent());
  ByteBudget::Share large = budget.Take(70);
  EXPECT_TRUE(budget.Spent());

  ByteBudget::Share moved = std::move(large);
  EXPECT_EQ(budget.held(), 110u) << "a moved share still counts, once";
  small.Reset();
  EXPECT_FALSE(budget.Spent());
  EXPECT_EQ(room_calls, 1);
  small.Reset();
  EXPECT_EQ(budget.held(), 70u) << "a share gives its bytes back once";

  ByteBudget::Share again = budget.Take(30);
  EXPECT_TRUE(budget.Spent());
  moved = ByteBudget::Share();
  EXPECT_EQ(room_calls, 2);
  again.Reset();
  EXPECT_EQ(room_calls, 2) << "under the limit already";
  EXPECT_EQ(budget.held(), 0u);
}

}  // namespace
}  // namespace service
