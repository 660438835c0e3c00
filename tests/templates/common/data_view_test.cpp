#include "templates/common/data_view.hpp"

#include <gtest/gtest.h>

#include "test_values.hpp"

namespace common {
namespace {

using testing::Data;

const char kData[] = R"({
  "printData": {"serie": "  abc  ", "folio": 1234567, "flag": true, "nada": null,
                "nil": " <nil> ", "blank": " \t ", "n": {"x": "deep"}},
  "texto": "t",
  "lista": [{"a": 1}],
  "": {"": "two empty pieces", "x": "one empty piece"},
  "a": {"": {"b": "middle empty piece"}},
  "Case": "upper"
})";

TEST(DataViewTest, ValueAtFollowsMembersOnly) {
  Value data = Data(kData);
  DataView view(data);
  struct Case {
    const char* path;
    const char* want;  // nullptr: absent
  };
  const Case cases[] = {
      {"texto", "t"},
      {"printData.n.x", "deep"},
      {"printData.serie", "  abc  "},
      {".", "two empty pieces"},
      {".x", "one empty piece"},
      {"a..b", "middle empty piece"},
      {"printData.nada", nullptr},     // null counts as absent
      {"printData.missing", nullptr},  //
      {"texto.x", nullptr},            // through a text
      {"lista.0", nullptr},            // lists are never indexed
      {"lista.0.a", nullptr},
      {"case", nullptr},  // names are case-sensitive
      {"printData.", nullptr},
      {"missing.x", nullptr},
  };
  for (const Case& c : cases) {
    const Value& v = view.ValueAt(c.path);
    if (c.want == nullptr) {
      EXPECT_TRUE(IsAbsent(v)) << c.path;
    } else {
      EXPECT_EQ(v, c.want) << c.path;
    }
  }
  EXPECT_TRUE(view.ValueAt("").is_object());  // the member named ""
  EXPECT_EQ(&view.ValueAt("printData.n"), &data["printData"]["n"]);
}

TEST(DataViewTest, ValueAtThroughTextListOrNullIsAbsent) {
  for (const char* json :
       {R"({"printData": "x"})", R"({"printData": [1]})", R"({"printData": null})", R"({})"}) {
    Value data = Data(json);
    EXPECT_TRUE(IsAbsent(DataView(data).ValueAt("printData.serie"))) << json;
  }
  Value not_an_object = Data("[1, 2]");
  EXPECT_TRUE(IsAbsent(DataView(not_an_object).ValueAt("")));
}

TEST(DataViewTest, TextAt) {
  Value data = Data(kData);
  DataView view(data);
  struct Case {
    const char* path;
    const char* want;
  };
  const Case cases[] = {
      {"printData.folio", "1.234567e+06"},  // exponent form as it is
      {"printData.serie", "abc"},
      {"printData.flag", "true"},
      {"printData.nada", ""},
      {"printData.nil", ""},
      {"printData.blank", ""},
      {"printData.missing", ""},
      {"texto", "t"},
  };
  for (const Case& c : cases) EXPECT_EQ(view.TextAt(c.path), c.want) << c.path;
}

TEST(DataViewTest, FirstOfLookups) {
  Value data = Data(kData);
  DataView view(data);
  EXPECT_EQ(view.TextAtFirst({"missing", "printData.blank", "printData.nada", "printData.serie"}),
            "abc");
  EXPECT_EQ(view.TextAtFirst({"texto", "printData.serie"}), "t");
  EXPECT_EQ(view.TextAtFirst({"missing", "printData.nada"}), "");
  EXPECT_EQ(view.TextAtFirst({}), "");

  // A blank text is a value, though its text is empty.
  EXPECT_EQ(&view.ValueAtFirst({"missing", "printData.nada", "printData.blank", "texto"}),
            &data["printData"]["blank"]);
  EXPECT_TRUE(IsAbsent(view.ValueAtFirst({"missing", "printData.nada"})));
}

}  // namespace
}  // namespace common
