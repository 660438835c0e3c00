#include "base/ascii.hpp"

#include <gtest/gtest.h>

namespace base {
namespace {

TEST(AsciiTest, LowersOnlyTheAsciiCapitals) {
  // '@' and '[' sit right before 'A' and after 'Z'; "Ñ" is two UTF-8 bytes.
  EXPECT_EQ(AsciiLower("@AZ[az`{"), "@az[az`{");
  EXPECT_EQ(AsciiLower("ÑANDÚ.EXE"), "ÑandÚ.exe");
  EXPECT_EQ(AsciiLower(""), "");
}

TEST(AsciiTest, EqualFoldComparesFoldedBytes) {
  struct Case {
    std::string_view a, b;
    bool equal;
  };
  const Case cases[] = {
      {"Upgrade", "upgrade", true},
      {"WEBSOCKET", "websocket", true},
      {"", "", true},
      {"upgrade", "upgrades", false},
      {"@", "`", false},
      {"[", "{", false},
      {"Ñ", "ñ", false},  // not ASCII: left to the Unicode fold
  };
  for (const Case& c : cases) EXPECT_EQ(EqualAsciiFold(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

}  // namespace
}  // namespace base
