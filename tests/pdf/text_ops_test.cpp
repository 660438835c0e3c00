#include "pdf/text_ops.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace pdf {
namespace {

TEST(TextOpsTest, WritesThousandthsInShortestForm) {
  const std::pair<int64_t, std::string> cases[] = {
      {0, "0"},     {1000, "1"},   {9415, "9.415"}, {-3600, "-3.6"},    {-500, "-0.5"},
      {7, "0.007"}, {120, "0.12"}, {792000, "792"}, {789120, "789.12"}, {-1001, "-1.001"},
  };
  for (const auto& [thousandths, text] : cases) {
    std::string out;
    AppendThousandths(&out, thousandths);
    EXPECT_EQ(out, text) << thousandths;
  }
}

TEST(TextOpsTest, EscapesLiteralStrings) {
  std::string out;
  AppendLiteralString(&out, "a(b)c\\d\ne\rf\xF3\x80");
  EXPECT_EQ(out, "(a\\(b\\)c\\\\d\\ne\\rf\xF3\x80)");
}

TEST(TextOpsTest, MovesRelativeToThePreviousText) {
  TextOps ops;
  ops.Show(10, 700.5, "A");
  ops.Show(19.4154, 700.5, "B");
  ops.Show(28.8308, 696.9, "C");
  EXPECT_EQ(ops.pending(),
            "10 700.5 Td(A)Tj\n"
            "9.415 0 Td(B)Tj\n"
            "9.416 -3.6 Td(C)Tj\n");
  ops.Clear();
  ops.Restart();
  ops.Show(1, 2, "D");
  EXPECT_EQ(ops.pending(), "1 2 Td(D)Tj\n");
}

}  // namespace
}  // namespace pdf
