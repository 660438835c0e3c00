#include "pdf/line_breaker.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pdf {
namespace {

// Every character one unit wide, so widths are character counts.
GlyphWidths Unit() {
  GlyphWidths widths;
  widths.fill(1);
  return widths;
}

struct Expected {
  std::string text;
  double slack;
  int gaps;
};

struct Case {
  std::string name;
  std::string text;
  double max_width;
  std::vector<Expected> lines;
};

TEST(LineBreakerTest, BreaksParagraphs) {
  const Case cases[] = {
      {"fits", "uno dos", 10, {{"uno dos", 0, 0}}},
      {"exact fit", "uno dos", 7, {{"uno dos", 0, 0}}},
      {"at the last blank that fits",
       "uno dos tres cuatro",
       10,
       {{"uno dos", 3, 1}, {"tres", 6, 0}, {"cuatro", 0, 0}}},
      {"the blank at the break is dropped", "abc defgh", 5, {{"abc", 2, 0}, {"defgh", 0, 0}}},
      {"long word broken inside",
       "abcdefghij xy",
       4,
       {{"abcd", 0, 0}, {"efgh", 0, 0}, {"ij", 2, 0}, {"xy", 0, 0}}},
      {"at least one character per line", "abc", 0.5, {{"a", 0, 0}, {"b", 0, 0}, {"c", 0, 0}}},
      {"forced breaks",
       "uno\ndos\n\ntres",
       20,
       {{"uno", 0, 0}, {"dos", 0, 0}, {"", 0, 0}, {"tres", 0, 0}}},
      {"a final newline adds no line", "uno\n", 20, {{"uno", 0, 0}}},
      {"double blanks count as gaps", "a  b ccc", 5, {{"a  b", 1, 2}, {"ccc", 0, 0}}},
      {"empty text", "", 10, {{"", 0, 0}}},
  };
  for (const Case& c : cases) {
    const std::vector<BrokenLine> lines = BreakLines(c.text, c.max_width, Unit());
    ASSERT_EQ(lines.size(), c.lines.size()) << c.name;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].text, c.lines[i].text) << c.name << " line " << i;
      EXPECT_DOUBLE_EQ(lines[i].slack, c.lines[i].slack) << c.name << " line " << i;
      EXPECT_EQ(lines[i].gaps, c.lines[i].gaps) << c.name << " line " << i;
    }
  }
}

TEST(LineBreakerTest, MeasuresWithTheGivenWidths) {
  GlyphWidths widths = Unit();
  widths['W'] = 3;
  const std::vector<BrokenLine> lines = BreakLines("WW ii ii", 9, widths);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, "WW ii");
  EXPECT_EQ(lines[1].text, "ii");
}

}  // namespace
}  // namespace pdf
