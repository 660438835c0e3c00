#include "base/log_value.hpp"

#include <gtest/gtest.h>

#include <string>

namespace base {
namespace {

struct CutCase {
  std::string in;
  std::string want;
};

TEST(CutForLogTest, CutsLongTextsAtACharacterAndSaysHowMuchIsLeftOut) {
  const CutCase cases[] = {
      {"", ""},
      {"abcd", "abcd"},
      {"abcde", "abcde"},
      {"abcdef", "abcde…(1 more bytes)"},
      {"abcdé", "abcd…(2 more bytes)"},          // é (C3 A9) would be split
      {"ab\U0001F600xyz", "ab…(7 more bytes)"},  // so would the four bytes of 😀
      {"abcd\U0001F600", "abcd…(4 more bytes)"},
      {"abcde\U0001F600", "abcde…(4 more bytes)"},
      {"a\x80\x80\x80\x80\x80\x80", "a\x80…(5 more bytes)"},  // stray bytes: at most 3 back
  };
  for (const CutCase& c : cases) EXPECT_EQ(CutForLog(c.in, 5), c.want) << c.in;
}

TEST(CutForLogTest, QuotesAHugeValueInAFewHundredBytes) {
  const std::string name(1 << 20, 'n');
  const std::string quoted = QuoteForLog(name);
  EXPECT_EQ(quoted, "\"" + std::string(kLoggedValueLimit, 'n') + "…(" +
                        std::to_string(name.size() - kLoggedValueLimit) + " more bytes)\"");
  EXPECT_EQ(QuoteForLog("HP\tLaser"), "\"HP\\tLaser\"");
}

}  // namespace
}  // namespace base
