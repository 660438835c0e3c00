#include "base/unicode.hpp"

#include <gtest/gtest.h>

namespace base {
namespace {

TEST(UnicodeTest, TrimSpaceRemovesUnicodeWhiteSpaceAtBothEnds) {
  EXPECT_EQ(TrimSpace("  abc \t\r\n"), "abc");
  EXPECT_EQ(TrimSpace("\u00a0\u3000x y\u2003"), "x y");
  EXPECT_EQ(TrimSpace("   "), "");
  EXPECT_EQ(TrimSpace(""), "");
  EXPECT_EQ(TrimSpace("\xff "), "\xff");
  EXPECT_EQ(TrimSpace("\u200bx"), "\u200bx");  // zero-width space is not white space
}

TEST(UnicodeTest, CaseMappingsAreSimpleAndPerCharacter) {
  EXPECT_EQ(ToUpper("dólar ñandú"), "DÓLAR ÑANDÚ");
  EXPECT_EQ(ToLower("PAGARÉ"), "pagaré");
  EXPECT_EQ(ToUpper("straße"), "STRAßE");
  EXPECT_EQ(ToLower("A\xffZ"), "a\uFFFDz");
}

TEST(UnicodeTest, EqualFoldIgnoresLetterCase) {
  EXPECT_TRUE(EqualFold("as_pdf", "AS_PDF"));
  EXPECT_TRUE(EqualFold("Template", "tEMPLATE"));
  EXPECT_TRUE(EqualFold("\u212a", "k"));  // Kelvin sign
  EXPECT_FALSE(EqualFold("as_pdf", "as_pdf2"));
  EXPECT_FALSE(EqualFold("a", ""));
}

TEST(UnicodeTest, RuneCountCountsCodePoints) {
  EXPECT_EQ(RuneCount("ñandú"), 5u);
  EXPECT_EQ(RuneCount("a\xff"), 2u);
  EXPECT_EQ(RuneCount(""), 0u);
}

}  // namespace
}  // namespace base
