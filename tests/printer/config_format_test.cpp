#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "printer/config_format.hpp"

namespace printer {
namespace {

struct DecodeCase {
  std::string text;
  std::optional<std::string> name;  // nullopt: an error
};

TEST(ConfigFormatTest, DecodesThePrinterName) {
  const DecodeCase cases[] = {
      {R"({"printer_name": "HP LaserJet"})", "HP LaserJet"},
      {R"({"PRINTER_NAME": "HP", "other": [1, 2]})", "HP"},
      {R"({"printer_name": "a", "Printer_Name": "b"})", "b"},
      {R"({"Printer_Name": "b", "printer_name": "a"})", "a"},
      {R"({"printer_name": "a", "printer_name": "b"})", "b"},
      {R"({"printer_name": "  HP  "})", "  HP  "},
      {R"({"printer_name": "A\u0026B \u003cx\u003e"})", "A&B <x>"},
      {"{\"printer_name\": \"bad\xff\"}", "bad\xEF\xBF\xBD"},
      {R"({"printer_name": null})", ""},
      {R"({"printer": "HP"})", ""},
      {"{}", ""},
      {"null", ""},
      {" \n null \n", ""},
      {R"({"printer_name": 1})", std::nullopt},
      {R"({"printer_name": true})", std::nullopt},
      {R"({"printer_name": ["HP"]})", std::nullopt},
      {R"({"printer_name": {"name": "HP"}})", std::nullopt},
      {R"("HP")", std::nullopt},
      {"[]", std::nullopt},
      {"7", std::nullopt},
      {R"({"printer_name": "HP"} x)", std::nullopt},
      {R"({"printer_name": "HP"}{})", std::nullopt},
      {R"({"printer_name": "HP")", std::nullopt},
      {"", std::nullopt},
      {"  \n", std::nullopt},
  };
  for (const DecodeCase& c : cases) {
    base::Result<std::string> name = DecodePrinterName(c.text);
    if (c.name) {
      ASSERT_TRUE(name.ok()) << c.text << ": " << name.error().message();
      EXPECT_EQ(name.value(), *c.name) << c.text;
    } else {
      EXPECT_FALSE(name.ok()) << c.text;
    }
  }
}

TEST(ConfigFormatTest, EncodesThreeLinesWithSafeEscapes) {
  EXPECT_EQ(EncodePrinterConfig(""), "{\n  \"printer_name\": \"\"\n}\n");
  EXPECT_EQ(
      EncodePrinterConfig("A&B <x> \"q\" \\ \xE2\x80\xA8 \xff"),
      "{\n  \"printer_name\": \"A\\u0026B \\u003cx\\u003e \\\"q\\\" \\\\ \\u2028 \\ufffd\"\n}\n");
}

TEST(ConfigFormatTest, EncodedNamesDecodeUnchanged) {
  for (const std::string name : {"", " HP ", "Ana’s \"HP\" & <Co>", "tab\there", "ñandú"}) {
    base::Result<std::string> decoded = DecodePrinterName(EncodePrinterConfig(name));
    ASSERT_TRUE(decoded.ok()) << name;
    EXPECT_EQ(decoded.value(), name);
  }
}

struct InvariantCase {
  int64_t copies, left, top, right, bottom;
  std::string error;  // empty: none
};

TEST(ConfigFormatTest, InvariantsRunInOrder) {
  const InvariantCase cases[] = {
      {0, 0, 0, 0, 0, ""},
      {1, 129, 219, 0, 0, ""},
      {1, -1, 0, 0, 0, "margins must be >= 0"},
      {1, 200, 0, 0, -1, "margins must be >= 0"},
      {1, 100, 0, 30, 0, "left+right margins exceed paper width"},
      {1, 130, 300, 0, 0, "left+right margins exceed paper width"},
      {1, 0, 200, 0, 20, "top+bottom margins exceed paper height"},
  };
  for (const InvariantCase& c : cases) {
    PrinterConfig config;
    config.copies = c.copies;
    config.grid_cols = 130;
    config.grid_rows = 220;
    config.margin_left = c.left;
    config.margin_top = c.top;
    config.margin_right = c.right;
    config.margin_bottom = c.bottom;
    base::Error err = EnforceInvariants(&config);
    EXPECT_EQ(err.message(), c.error)
        << c.left << " " << c.top << " " << c.right << " " << c.bottom;
    EXPECT_GE(config.copies, 1);
  }
}

}  // namespace
}  // namespace printer
