#include "templates/common/numbers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "test_values.hpp"

namespace common {
namespace {

using testing::Int;
using testing::Null;
using testing::Num;
using testing::Show;
using testing::Text;

constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();
constexpr int64_t kInt64Min = std::numeric_limits<int64_t>::min();

TEST(ToIntDefaultTest, Table) {
  constexpr int64_t kFallback = -77;
  struct Case {
    Value value;
    int64_t want;
  };
  const Case cases[] = {
      {Text("2"), 2},
      {Num(2), 2},
      {Int(2), 2},
      {Text("2,5"), 3},
      {Text("-2,5"), -3},
      {Num(2.5), 3},
      {Num(-2.5), -3},
      {Num(2.4), 2},
      {Num(1000000), 1000000},  // default text 1e+06
      {Num(1234567), 1234567},
      {Text("+7"), 7},
      {Text("7.0"), 7},
      {Text("1e3"), 1000},
      {Text(".5"), 1},
      {Text("5."), 5},
      {Text(" 42\n"), 42},
      {Text("9223372036854775807"), kInt64Max},
      {Text("-9223372036854775808"), kInt64Min},
      {Text("abc"), kFallback},
      {Text(""), kFallback},
      {Text("<nil>"), kFallback},
      {Text("1.234.567"), kFallback},  // dots are not dropped here
      {Text("+-5"), kFallback},
      {Text("1e400"), kFallback},
      {Text("inf"), kFallback},
      {Text("nan"), kFallback},
      {Text("0x10"), kFallback},
      {Text("9223372036854775808"), kFallback},  // rounds outside 64 bits
      {Num(1e19), kFallback},
      {Num(std::numeric_limits<double>::infinity()), kFallback},
      {Value(true), kFallback},
      {Null(), kFallback},
      {Absent(), kFallback},
  };
  for (const Case& c : cases) EXPECT_EQ(ToIntDefault(c.value, kFallback), c.want) << Show(c.value);
}

TEST(IsAllDigitsTest, Table) {
  struct Case {
    const char* text;
    bool want;
  };
  const Case cases[] = {
      {"", true},    {"0123456789", true}, {"12a", false}, {" 1", false},
      {"-1", false}, {"1.5", false},       {"١", false},  // Arabic-Indic one
  };
  for (const Case& c : cases) EXPECT_EQ(IsAllDigits(c.text), c.want) << c.text;
}

TEST(FormatThousandsDotsTest, Table) {
  struct Case {
    const char* text;
    const char* want;
  };
  const Case cases[] = {
      {"1234567", "1.234.567"},
      {"123", "123"},
      {"123456", "123.456"},
      {"-1234", "-1.234"},
      {"0001234", "0.001.234"},
      {"12a4", ""},
      {"-", "-"},
      {" 1234 ", "1.234"},
      {"1.234", ""},
      {"", ""},
      {" \t", ""},
      {"1", "1"},
      {"12", "12"},
      {"1234", "1.234"},
      {"--1", ""},
      {"1 234", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatThousandsDots(c.text), c.want) << c.text;
}

TEST(ToIntStringTest, Table) {
  struct Case {
    Value value;
    const char* want;
  };
  const Case cases[] = {
      {Text("12.345.678"), "12345678"},
      {Num(12.5), "125"},           // the dot is taken for a separator
      {Num(12345678), "12345678"},  // default text 1.2345678e+07
      {Num(1234567), "1234567"},
      {Num(-12.5), "-13"},  // "-125" is no digit text: rounded
      {Num(-0.4), "0"},
      {Num(1e20), "100000000000000000000"},
      {Int(-42), "-42"},
      {Text("1,5"), "2"},
      {Text("12,5"), "13"},
      {Text("-2,5"), "-3"},
      {Text("-5"), "-5"},
      {Text("007"), "007"},
      {Text(" 7.654.321 "), "7654321"},
      {Text("12345678-9"), ""},
      {Text("."), ""},
      {Text("abc"), ""},
      {Text("1e400"), ""},
      {Text(" "), ""},
      {Value(true), ""},
      {Null(), ""},
      {Absent(), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ToIntString(c.value), c.want) << Show(c.value);
}

TEST(FormatRUTTest, Table) {
  struct Case {
    Value number;
    Value check;
    const char* want;
  };
  const Case cases[] = {
      {Num(12345678), Text("k"), "12.345.678-K"},
      {Text("7.654.321"), Num(5), "7.654.321-5"},
      {Num(12345678), Absent(), "12.345.678"},
      {Absent(), Text("k"), ""},
      {Num(12345678), Num(0), "12.345.678-0"},
      {Num(12345678), Text("   "), "12.345.678"},
      {Num(12345678), Null(), "12.345.678"},
      {Text(" 9876543 "), Text(" k "), "9.876.543-K"},
      {Num(1), Text("ñ"), "1-Ñ"},
      {Text("abc"), Text("1"), ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatRUT(c.number, c.check), c.want) << Show(c.number) << " " << Show(c.check);
  }
}

TEST(ToFloatTest, Table) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    Value value;
    double want;  // NaN: unreadable
  };
  const Case cases[] = {
      {Int(5), 5},
      {Num(1.5), 1.5},
      {Text("1.234.567"), 1234567},
      {Text("$ 1.234"), 1234},
      {Text("$ 1.234.567"), 1234567},
      {Text("1234.5"), 12345},
      {Text("1 234"), 1234},
      {Text(" \t12\n"), 12},
      {Text("-5e2"), -500},
      {Text("+5"), 5},
      {Text("1e-400"), 0},
      {Text("1e-99999999999999999999"), 0},
      {Text("1e99999999999999999999"), kNaN},
      {Text("12,5"), kNaN},
      {Text("1\t2"), kNaN},
      {Text(""), kNaN},
      {Text("$"), kNaN},
      {Text("abc"), kNaN},
      {Text("1e400"), kNaN},
      {Text("inf"), kNaN},
      {Text("NaN"), kNaN},
      {Value(true), kNaN},
      {Value(false), kNaN},
      {Value::array({1}), kNaN},
      {Null(), kNaN},
      {Absent(), kNaN},
  };
  for (const Case& c : cases) {
    double got = ToFloat(c.value);
    if (std::isnan(c.want)) {
      EXPECT_TRUE(std::isnan(got)) << Show(c.value) << " gave " << got;
    } else {
      EXPECT_EQ(got, c.want) << Show(c.value);
    }
  }
}

}  // namespace
}  // namespace common
