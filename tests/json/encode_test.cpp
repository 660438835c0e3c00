#include "json/encode.hpp"

#include <gtest/gtest.h>

#include "json/parse.hpp"

namespace json {
namespace {

TEST(EncodeTest, EscapesLikeTheReplyRecords) {
  const std::pair<std::string, std::string> cases[] = {
      {"", R"("")"},
      {R"(C:\out\zefran-1.pdf)", R"("C:\\out\\zefran-1.pdf")"},
      {"a<b>&c", R"("a\u003cb\u003e\u0026c")"},
      {"q\"\n\r\t", R"("q\"\n\r\t")"},
      {"\x01\x1f", R"("\u0001\u001f")"},
      {"\u2028\u2029", R"("\u2028\u2029")"},
      {"x\xffy", R"("x\ufffdy")"},
      {"ñ€\uFFFD", "\"ñ€\uFFFD\""},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(EncodeString(in), want) << in;
}

TEST(EncodeTest, OutputParsesBackToTheSameText) {
  for (std::string s : {"plain", "a<&>\"\\", "\u2028 ñ", "\x02\x7f"}) {
    auto doc = Parse(EncodeString(s));
    ASSERT_TRUE(doc.ok());
    EXPECT_EQ(doc.value().value.get<std::string>(), s);
  }
}

TEST(EncodeTest, StringListIsCompact) {
  EXPECT_EQ(EncodeStringList({}), "[]");
  EXPECT_EQ(EncodeStringList({"as_pdf", "HP & Co"}), R"(["as_pdf","HP \u0026 Co"])");
}

}  // namespace
}  // namespace json
