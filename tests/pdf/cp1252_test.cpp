#include "pdf/cp1252.hpp"

#include <gtest/gtest.h>

#include <string>

namespace pdf {
namespace {

struct Case {
  std::string utf8;
  std::string cp1252;
};

TEST(Cp1252Test, MapsEachCharacter) {
  const Case cases[] = {
      {"abc XYZ 0-9 ~", "abc XYZ 0-9 ~"},
      {std::string("\0\x01\x7f", 3), std::string("\0\x01\x7f", 3)},
      {"é ñ Ñ É ó Ü", "\xE9 \xF1 \xD1 \xC9 \xF3 \xDC"},
      {"ó°–€", "\xF3\xB0\x96\x80"},
      {"\u00a0ÿ", "\xA0\xFF"},
      {"‚ƒ„…†‡ˆ‰Š‹Œ", "\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C"},
      {"Ž‘’“”•—˜™š›œžŸ", "\x8E\x91\x92\x93\x94\x95\x97\x98\x99\x9A\x9B\x9C\x9E\x9F"},
      // C1 controls, including the ones whose bytes the code page uses.
      {"\u0080\u0081\u008d\u0096\u009f", "....."},
      {"ő→😀Ā", "...."},
      {"a\xff"
       "b\xc3",
       "a.b."},  // invalid and truncated UTF-8
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToCp1252(c.utf8), c.cp1252) << c.utf8;
  }
}

}  // namespace
}  // namespace pdf
