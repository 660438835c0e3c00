#include "service/print_request.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace service {
namespace {

struct DecodeCase {
  const char* body;
  std::optional<std::string> template_name;  // nullopt: the body is invalid
  const char* data = "{}";                   // expected data, as compact JSON
};

class DecodePrintJobRequestTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodePrintJobRequestTest, Decodes) {
  const DecodeCase& c = GetParam();
  base::Result<PrintJobRequest> decoded = DecodePrintJobRequest(c.body);
  if (!c.template_name) {
    EXPECT_FALSE(decoded.ok()) << "accepted: " << c.body;
    return;
  }
  ASSERT_TRUE(decoded.ok()) << decoded.error().message();
  EXPECT_EQ(decoded.value().template_name, *c.template_name);
  EXPECT_EQ(decoded.value().data.dump(), c.data);
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, DecodePrintJobRequestTest,
    ::testing::Values(
        DecodeCase{R"({"template":"calibrate","data":{"a":1,"b":[true,null]}})", "calibrate",
                   R"({"a":1.0,"b":[true,null]})"},
        DecodeCase{R"({"Template":"abono","DATA":{"k":"v"}})", "abono", R"({"k":"v"})"},
        DecodeCase{R"({"template":"abono"})", "abono"},
        DecodeCase{R"({"template":"abono","data":null})", "abono"},
        DecodeCase{R"({"template":null,"data":{}})", ""}, DecodeCase{"{}", ""},
        DecodeCase{"null", ""}, DecodeCase{" \n {\"template\":\" spaced \"} \t", " spaced "},
        DecodeCase{R"({"template":"a","template":"b"})", "b"},
        DecodeCase{R"({"template":"a","other":[1,{"x":2}]})", "a"}, DecodeCase{"", std::nullopt},
        DecodeCase{"   ", std::nullopt}, DecodeCase{R"({"template":"a","data":[]})", std::nullopt},
        DecodeCase{R"({"template":"a","data":"text"})", std::nullopt},
        DecodeCase{R"({"template":5})", std::nullopt},
        DecodeCase{R"({"template":["a"]})", std::nullopt}, DecodeCase{"[]", std::nullopt},
        DecodeCase{R"("calibrate")", std::nullopt},
        DecodeCase{R"({"template":"a"} {"template":"b"})", std::nullopt},
        DecodeCase{R"({"template":"a","data":{"k":"cut off)", std::nullopt}));

}  // namespace
}  // namespace service
