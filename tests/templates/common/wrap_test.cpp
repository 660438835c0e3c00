#include "templates/common/wrap.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace common {
namespace {

using Lines = std::vector<std::string>;

struct WrapCase {
  const char* text;
  int64_t width;
  Lines want;
};

TEST(WrapAnywhereTest, Table) {
  const WrapCase cases[] = {
      {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
      {"abcdefgh", 4, {"abcd", "efgh"}},
      {"", 4, {""}},
      {"ab\r\ncd", 4, {"ab", "cd"}},
      {"a\r\rb", 4, {"a", "", "b"}},
      {"ab\n", 4, {"ab", ""}},
      {"\n", 4, {"", ""}},
      {"  ab  ", 2, {"  ", "ab", "  "}},  // nothing is trimmed
      {"añoaño", 3, {"año", "año"}},      // ñ is one character
      {"ÁÉÍÓÚ", 2, {"ÁÉ", "ÍÓ", "Ú"}},
      {"abc", 1, {"a", "b", "c"}},
      {"abc", 100, {"abc"}},
      {"ab\r\ncd\rx", 0, {"ab\ncd\nx"}},
      {"abcdef", -1, {"abcdef"}},
      {"", 0, {""}},
  };
  for (const WrapCase& c : cases) {
    EXPECT_THAT(WrapAnywhere(c.text, c.width), ::testing::ElementsAreArray(c.want))
        << c.text << " width " << c.width;
  }
}

TEST(WrapWordsTest, Table) {
  const WrapCase cases[] = {
      {"El Banco paga a la orden", 10, {"El Banco", "paga a la", "orden"}},
      {"supercalifragilistico es largo", 8, {"supercal", "ifragili", "stico es", "largo"}},
      {"uno\n\ndos", 10, {"uno", "", "dos"}},
      {"     ", 10, {""}},
      {"", 10, {""}},
      {"ab cd", 1, {"a", "b", "c", "d"}},
      {"uno dos\n", 10, {"uno dos", ""}},
      {"uno\r\ndos\rtres", 10, {"uno", "dos", "tres"}},
      {"  a \t b  ", 10, {"a b"}},
      {"a\u00a0b\u3000c", 10, {"a b c"}},  // Unicode white space separates words
      {"abcd efgh", 9, {"abcd efgh"}},
      {"abcd efgh", 8, {"abcd", "efgh"}},
      {"ab supercalifragilistico", 8, {"ab", "supercal", "ifragili", "stico"}},
      {"ñandú ñoño", 10, {"ñandú ñoño"}},
      {"ñandú ñoño", 9, {"ñandú", "ñoño"}},
      {"El Banco\npaga", 0, {"El Banco\npaga"}},
      {"a  b", -3, {"a  b"}},
  };
  for (const WrapCase& c : cases) {
    EXPECT_THAT(WrapWords(c.text, c.width), ::testing::ElementsAreArray(c.want))
        << c.text << " width " << c.width;
  }
}

}  // namespace
}  // namespace common
