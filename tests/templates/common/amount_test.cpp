#include <gtest/gtest.h>

#include "templates/common/numbers.hpp"
#include "test_values.hpp"

namespace common {
namespace {

using testing::Int;
using testing::Num;
using testing::Show;
using testing::Text;

TEST(FormatAmountCLTest, Table) {
  struct Case {
    Value value;
    const char* symbol;
    int64_t decimals;
    const char* want;
  };
  const Case cases[] = {
      {Num(1234567), "$", 0, "$ 1.234.567"},
      {Num(1234.5), "UF", 2, "UF 1.234,50"},
      {Num(-98765.43), "", 1, "-98.765,4"},
      {Text("1.500.000"), "$", 0, "$ 1.500.000"},
      {Num(999.5), "", 0, "1.000"},
      {Num(0), "USD", 2, "USD 0,00"},
      {Absent(), "$", 0, ""},
      {Int(1234567), "$", 0, "$ 1.234.567"},
      {Num(1234.56), "$", -2, "$ 1.235"},
      {Num(2), "", 3, "2,000"},
      {Num(5), "   ", 0, "5"},
      {Num(10), "<nil>", 0, "10"},
      {Num(10), " $ ", 0, "$ 10"},
      {Num(-1234567.891), "$", 2, "$ -1.234.567,89"},
      {Num(1e21), "$", 0, "$ 1.000.000.000.000.000.000.000"},
      // Ties go to even, judged on the exact binary value.
      {Num(0.5), "", 0, "0"},
      {Num(1.5), "", 0, "2"},
      {Num(2.5), "", 0, "2"},
      {Num(3.5), "", 0, "4"},
      {Num(0.125), "", 2, "0,12"},
      {Num(0.375), "", 2, "0,38"},
      {Num(1.005), "", 2, "1,00"},  // 1.00499999999999989...
      // A negative value rounding to zero keeps its sign.
      {Num(-0.4), "", 0, "-0"},
      {Num(-0.001), "$", 2, "$ -0,00"},
      {Text("12,5"), "$", 0, ""},
      {Text("abc"), "$", 0, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatAmountCL(c.value, c.symbol, c.decimals), c.want)
        << Show(c.value) << " " << c.symbol << " " << c.decimals;
  }
}

TEST(FormatAmountCLTest, DecimalsBeyondTheBinaryValueAreZeros) {
  std::string got = FormatAmountCL(Num(0.1), "", 1100);
  ASSERT_EQ(got.size(), 2u + 1100u);
  EXPECT_EQ(got.substr(0, 22), "0,10000000000000000555");
  EXPECT_EQ(got.substr(2 + 60), std::string(1100 - 60, '0'));
}

}  // namespace
}  // namespace common
