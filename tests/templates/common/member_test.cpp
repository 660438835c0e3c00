#include "templates/common/member.hpp"

#include <gtest/gtest.h>

#include "json/parse.hpp"

namespace common {
namespace {

Value Parse(const char* text) { return json::Parse(text).value().value; }

TEST(MemberTest, ReadsOneTopLevelMemberAsSent) {
  const Value data = Parse(R"({"a":" x ","n":null,"b.c":1,"b":{"c":2},"num":1.5})");
  EXPECT_EQ(Member(data, "a"), Value(" x "));
  EXPECT_TRUE(Member(data, "n").is_null()) << "a null member stays null";
  EXPECT_EQ(Member(data, "b.c"), Value(1.0)) << "a dot is part of the name, not a path";
  EXPECT_TRUE(IsAbsent(Member(data, "A"))) << "names match exactly";
  EXPECT_TRUE(IsAbsent(Member(data, "missing")));
  EXPECT_TRUE(IsAbsent(Member(Parse("[1]"), "a")));
  EXPECT_TRUE(IsAbsent(Member(Absent(), "a")));
}

TEST(MemberTest, TextIsTheUntrimmedDefaultFormOrEmpty) {
  const Value data = Parse(R"({"a":" x ","n":null,"num":1.5,"nil":"<nil>"})");
  EXPECT_EQ(MemberText(data, "a"), " x ");
  EXPECT_EQ(MemberText(data, "num"), "1.5");
  EXPECT_EQ(MemberText(data, "nil"), "<nil>") << "only a real null reads as empty";
  EXPECT_EQ(MemberText(data, "n"), "");
  EXPECT_EQ(MemberText(data, "missing"), "");
}

}  // namespace
}  // namespace common
