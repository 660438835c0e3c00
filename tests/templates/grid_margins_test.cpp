// The page margins as every document laid out on the grid takes them: the left
// and top margins move each block, the right and bottom ones leave the layout
// alone unless the document fits its texts into the room they leave.

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "templates/registry.hpp"
#include "templates/testing/grid_testing.hpp"

namespace templates {
namespace {

using grid_testing::FixedConfig;

// A text the document centres in the room the margins leave, and the column it
// starts in under the left margin kLeft.
struct Centred {
  std::string text;
  int64_t column;
};

struct MarginCase {
  const char* name;       // the document's name in the template table
  const char* example;    // examples/<file>, whose "data" it is laid out from
  const char* overrides;  // members merged over that data
  std::vector<Centred> centred;
  bool fits_to_the_right_margin = false;
};

// A case reads as its document's name in failure messages.
void PrintTo(const MarginCase& c, std::ostream* os) { *os << c.name; }

constexpr int64_t kLeft = 4;
constexpr int64_t kTop = 3;

const MarginCase kDocuments[] = {
    {"abono", "abono.json", "{}", {}},
    {"liquidacion", "liquidacion.json", "{}", {}},
    {"cupon", "cupon.json", "{}", {}},
    {"generic", "generic_print.json", "{}", {}},
    {"excedentes", "excedentes_transferencia.json", "{}", {}},
    // A reference short enough for one line: how the margins narrow a wrapped one
    // is the receipt's own test.
    {"boletagarantia",
     "boleta_garantia.json",
     R"({"observacion": "Garantiza fiel cumplimiento"})",
     {{"COMPROBANTE DE EMISION", 56}, {"PAGADERA A LA VISTA", 65}},
     true},
};

GridDocument Layout(const MarginCase& c) {
  const TemplateEntry* entry = FindTemplate(c.name);
  return entry != nullptr ? entry->grid : nullptr;
}

json::Value DataOf(const MarginCase& c) {
  json::Value data = grid_testing::ExampleData(c.example);
  data.update(grid_testing::Data(c.overrides));
  return data;
}

class GridMarginsTest : public testing::TestWithParam<MarginCase> {};

TEST_P(GridMarginsTest, LeftAndTopMarginsMoveEveryBlock) {
  const MarginCase& c = GetParam();
  const GridDocument layout = Layout(c);
  ASSERT_NE(layout, nullptr) << c.name;
  const json::Value data = DataOf(c);
  printer::PrinterConfig config = FixedConfig();
  config.margin_left = kLeft;
  config.margin_top = kTop;

  Blocks expected = layout(data, FixedConfig());
  ASSERT_FALSE(expected.empty());
  for (Block& block : expected) {
    block.y += kTop;
    block.x += kLeft;
    for (const Centred& centred : c.centred) {
      if (block.text == centred.text) block.x = centred.column;
    }
  }
  EXPECT_EQ(layout(data, config), expected);
}

TEST_P(GridMarginsTest, RightAndBottomMarginsLeaveTheLayoutAlone) {
  const MarginCase& c = GetParam();
  const GridDocument layout = Layout(c);
  ASSERT_NE(layout, nullptr) << c.name;
  const json::Value data = DataOf(c);
  printer::PrinterConfig config = FixedConfig();
  config.margin_bottom = 11;
  if (!c.fits_to_the_right_margin) config.margin_right = 7;
  EXPECT_EQ(layout(data, config), layout(data, FixedConfig()));
}

INSTANTIATE_TEST_SUITE_P(Documents, GridMarginsTest, testing::ValuesIn(kDocuments),
                         [](const testing::TestParamInfo<MarginCase>& info) {
                           return std::string(info.param.name);
                         });

// Documents laid out from the page alone (the calibration page) have tests of
// their own.
TEST(GridMarginsTest, CoversEveryGridDocumentLaidOutFromData) {
  std::set<GridDocument> covered;
  for (const MarginCase& c : kDocuments) covered.insert(Layout(c));
  for (const TemplateEntry& entry : TemplateTable()) {
    if (entry.grid == nullptr) continue;
    EXPECT_TRUE(covered.contains(entry.grid)) << entry.names.front();
  }
}

}  // namespace
}  // namespace templates
