#include "json/parse.hpp"

#include <gtest/gtest.h>

#include <string>

namespace json {
namespace {

TEST(ParseTest, NumbersAreAlwaysFloats) {
  auto doc = Parse(R"({"a": 12, "b": -3, "c": 18446744073709551616, "d": 1.5})");
  ASSERT_TRUE(doc.ok()) << doc.error().message();
  for (const char* key : {"a", "b", "c", "d"}) {
    EXPECT_TRUE(doc.value().value[key].is_number_float()) << key;
  }
  EXPECT_EQ(doc.value().value["a"].get<double>(), 12.0);
}

TEST(ParseTest, RejectsWhatIsNotExactlyOneValue) {
  for (const char* text : {"", "  ", "{} {}", "{\"a\":1", "nul", "{\"a\":1e400}", "[1,]"}) {
    EXPECT_FALSE(Parse(text).ok()) << text;
  }
  EXPECT_FALSE(Parse("\xEF\xBB\xBF{}").ok()) << "a byte-order mark is not white space";
  EXPECT_TRUE(Parse(" \n{} \t").ok());
  EXPECT_TRUE(Parse("null").ok());
}

TEST(ParseTest, InvalidUtf8InTextsBecomesReplacementCharacter) {
  auto doc = Parse("{\"a\":\"x\xffy\"}");
  ASSERT_TRUE(doc.ok());
  EXPECT_EQ(doc.value().value["a"], "x\uFFFDy");
  EXPECT_FALSE(Parse("{\"a\":1}\xff").ok());
}

TEST(ParseTest, UnpairedSurrogateEscapesBecomeReplacementCharacter) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {R"({"a":"x\ud83dy"})", "x\uFFFDy"},
      {R"({"a":"\udc00"})", "\uFFFD"},
      {R"({"a":"\ud83d\ud83d\ude00"})", "\uFFFD\U0001F600"},
      {R"({"a":"\ud83d\u0041"})", "\uFFFDA"},
      {R"({"a":"\\ud83d"})", "\\ud83d"},  // an escaped backslash, then plain text
      {R"({"a":"\uD83D\uDE00 ok"})", "\U0001F600 ok"},
  };
  for (const Case& c : cases) {
    auto doc = Parse(c.text);
    ASSERT_TRUE(doc.ok()) << c.text << ": " << doc.error().message();
    EXPECT_EQ(doc.value().value["a"], c.expected) << c.text;
  }
  auto key = Parse(R"({"\udfff":1})");
  ASSERT_TRUE(key.ok());
  EXPECT_TRUE(key.value().value.contains("\uFFFD"));
  EXPECT_FALSE(Parse(R"({"a":"\ud83"})").ok()) << "a short escape is still an error";
}

TEST(ParseTest, DeepNestingIsAnErrorNotACrash) {
  const auto lists = [](std::size_t levels) {
    return std::string(levels, '[') + std::string(levels, ']');
  };
  EXPECT_TRUE(Parse(lists(kMaxNesting)).ok());
  EXPECT_TRUE(Parse("{\"a\":" + lists(kMaxNesting - 1) + "}").ok());
  for (const std::string& text :
       {lists(kMaxNesting + 1), "{\"a\":" + lists(kMaxNesting) + "}", lists(20000)}) {
    auto doc = Parse(text);
    ASSERT_FALSE(doc.ok()) << text;
    EXPECT_EQ(doc.error().message(), "nesting deeper than 64 levels");
  }
}

TEST(ParseTest, RepeatedNamesKeepLastValue) {
  auto doc = Parse(R"({"a":{"x":1},"a":{"y":2}})");
  ASSERT_TRUE(doc.ok());
  EXPECT_EQ(doc.value().value["a"].dump(), R"({"y":2.0})");
}

TEST(ParseTest, FindMemberTakesLastCaseInsensitiveMatch) {
  auto doc = Parse(R"({"Template":"a","template":"b","Template":"c","other":1})");
  ASSERT_TRUE(doc.ok());
  const Value* v = FindMember(doc.value(), "template");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(*v, "c");
  EXPECT_EQ(FindMember(doc.value(), "data"), nullptr);

  auto single = Parse(R"({"DATA":{"k":1}})");
  ASSERT_TRUE(single.ok());
  ASSERT_NE(FindMember(single.value(), "data"), nullptr);
  EXPECT_TRUE(FindMember(single.value(), "data")->is_object());
}

}  // namespace
}  // namespace json
