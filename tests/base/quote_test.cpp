#include "base/quote.hpp"

#include <gtest/gtest.h>

namespace base {
namespace {

struct QuoteCase {
  std::string in;
  std::string want;
};

TEST(QuoteTest, EscapesLikeLogLinesShowTexts) {
  const QuoteCase cases[] = {
      {"", R"("")"},
      {"HP LaserJet", R"("HP LaserJet")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"tab\there\nnl\r", R"("tab\there\nnl\r")"},
      {"\a\b\f\v", R"("\a\b\f\v")"},
      {std::string("nul\0x", 5), R"("nul\x00x")"},
      {"\x7f", R"("\x7f")"},
      {"Ana’s ñandú €", R"("Ana’s ñandú €")"},
      {"bad\xff\xfe", R"("bad\xff\xfe")"},
      {"\xc3", R"("\xc3")"},
      {"\u00a0nbsp", R"("\u00a0nbsp")"},
      {"\u2028", R"("\u2028")"},
      {"\u0085", R"("\u0085")"},
      {"\U000E0001", R"("\U000e0001")"},
      {"\U0001F600", "\"\U0001F600\""},
  };
  for (const auto& c : cases) EXPECT_EQ(Quote(c.in), c.want) << c.in;
}

TEST(QuoteTest, JoinBracketedSeparatesByBlanks) {
  EXPECT_EQ(JoinBracketed({}), "[]");
  EXPECT_EQ(JoinBracketed({"as_pdf", "HP 1", "B"}), "[as_pdf HP 1 B]");
}

}  // namespace
}  // namespace base
