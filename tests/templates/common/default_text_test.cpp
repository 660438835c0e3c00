#include <gtest/gtest.h>

#include <limits>

#include "templates/common/value.hpp"
#include "test_values.hpp"

namespace common {
namespace {

using testing::Int;
using testing::Null;
using testing::Num;
using testing::Show;
using testing::Text;

TEST(AbsentTest, IsItsOwnStateApartFromNull) {
  EXPECT_TRUE(IsAbsent(Absent()));
  EXPECT_FALSE(IsAbsent(Null()));
  EXPECT_FALSE(IsAbsent(Text("")));
  EXPECT_EQ(&Absent(), &Absent());
}

TEST(DefaultTextTest, Table) {
  struct Case {
    Value value;
    const char* want;
  };
  const Case cases[] = {
      {Text(" a b "), " a b "},  // texts are not trimmed
      {Text(""), ""},
      {Int(0), "0"},
      {Int(-42), "-42"},
      {Int(std::numeric_limits<int64_t>::min()), "-9223372036854775808"},
      {Value(uint64_t{18446744073709551615u}), "18446744073709551615"},
      // Plain form for decimal exponents -4 to 5.
      {Num(123456), "123456"},
      {Num(999999), "999999"},
      {Num(0.5), "0.5"},
      {Num(0.0001), "0.0001"},
      {Num(0.00012345), "0.00012345"},
      {Num(12.5), "12.5"},
      {Num(-2), "-2"},
      {Num(0), "0"},
      {Num(-0.0), "-0"},
      {Num(100000.5), "100000.5"},
      {Num(0.1), "0.1"},
      {Num(1.0 / 3), "0.3333333333333333"},
      // Exponent form elsewhere, with at least two exponent digits.
      {Num(1000000), "1e+06"},
      {Num(1234567), "1.234567e+06"},
      {Num(12345678), "1.2345678e+07"},
      {Num(-1234567.5), "-1.2345675e+06"},
      {Num(0.00001), "1e-05"},
      {Num(0.000012), "1.2e-05"},
      {Num(1.5e300), "1.5e+300"},
      {Num(5e-324), "5e-324"},
      {Num(1e21), "1e+21"},
      {Num(std::numeric_limits<double>::quiet_NaN()), "NaN"},
      {Num(std::numeric_limits<double>::infinity()), "+Inf"},
      {Num(-std::numeric_limits<double>::infinity()), "-Inf"},
      {Value(true), "true"},
      {Value(false), "false"},
      {Null(), "<nil>"},
      {Absent(), "<nil>"},
  };
  for (const Case& c : cases) EXPECT_EQ(DefaultText(c.value), c.want) << Show(c.value);
}

TEST(DefaultTextTest, FloatsReadBackExactly) {
  for (double x : {0.1, 2.0 / 3, 1e-7, 123456.789, 9007199254740993.0, 1.7976931348623157e308}) {
    EXPECT_EQ(std::stod(DefaultText(Num(x))), x) << DefaultText(Num(x));
  }
}

}  // namespace
}  // namespace common
