#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cartera_test_support.hpp"
#include "templates/cvencida/abono_operacion_cartera.hpp"
#include "templates/cvencida/cupon_plan_pago.hpp"
#include "templates/cvencida/liquidacion_operacion_cartera.hpp"

namespace cvencida {
namespace {

using templates::Blocks;

struct Form {
  const char* example;
  Blocks (*blocks)(const json::Value&, const printer::PrinterConfig&);
};

TEST(CarteraMarginsTest, LeftAndTopMarginsShiftEveryBlock) {
  const std::vector<Form> forms = {
      {"abono.json", AbonoOperacionCarteraBlocks},
      {"liquidacion.json", LiquidacionOperacionCarteraBlocks},
      {"cupon.json", CuponPlanPagoBlocks},
  };
  printer::PrinterConfig shifted = FixedConfig();
  shifted.margin_left = 3;
  shifted.margin_top = 5;
  // The right and bottom margins play no part in these forms.
  shifted.margin_right = 7;
  shifted.margin_bottom = 11;
  for (const Form& form : forms) {
    SCOPED_TRACE(form.example);
    const json::Value data = ExampleData(form.example);
    Blocks expected = form.blocks(data, FixedConfig());
    for (auto& b : expected) {
      b.x += 3;
      b.y += 5;
    }
    EXPECT_EQ(form.blocks(data, shifted), expected);
  }
}

}  // namespace
}  // namespace cvencida
