#include "templates/cvencida/cupon_plan_pago.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "templates/testing/block_lookup.hpp"
#include "templates/testing/grid_testing.hpp"

namespace cvencida {
namespace {

using grid_testing::Data;
using grid_testing::ExampleData;
using grid_testing::ExpectCells;
using grid_testing::FixedConfig;
using grid_testing::TextAt;
using templates::Blocks;

Blocks Cupon(std::string_view data) { return CuponPlanPagoBlocks(Data(data), FixedConfig()); }

TEST(CuponPlanPagoTest, EmptyDataGivesTheWholeCouponWithEmptyValues) {
  const Blocks expected = {
      {2, 2, "Cupón de plan de pago", 9},
      {2, 8, "Datos del cliente", 8},
      {2, 11, "Nombre", 7},
      {30, 11, "", 7},
      {2, 14, "Cédula de identidad", 7},
      {30, 14, "", 7},
      {2, 20, "Datos plan de pago", 8},
      {2, 23, "Tipo plan", 7},
      {30, 23, "", 7},
      {2, 26, "Valor cuota", 7},
      {30, 26, "", 7},
      {2, 29, "Fecha creación", 7},
      {30, 29, "", 7},
      {2, 32, "Número cuotas", 7},
      {30, 32, "", 7},
      {2, 35, "Número operación", 7},
      {30, 35, "", 7},
      {2, 38, "Tasa interés", 7},
      {30, 38, "", 7},
      {2, 41, "Monto nueva deuda", 7},
      {30, 41, "", 7},
      {2, 44, "Operación anterior", 7},
      {30, 44, "", 7},
      {70, 8, "Operación - ", 7},
      {104, 8, "Monto ()", 7},
      {70, 11, "Total deuda", 7},
      {104, 11, "", 7},
      {70, 14, "Total abono", 7},
      {104, 14, "", 7},
      {70, 17, "Total descuento", 7},
      {104, 17, "", 7},
      {70, 20, "Nuevo saldo", 7},
      {104, 20, "", 7},
      {70, 41, "Total Abono () ", 7},
      {70, 47, "[ ] Efectivo", 7},
      {70, 53, "[ ] Documento", 7},
      {70, 62, std::string(45, '_'), 7},
      {88, 65, "Firma cliente", 7},
  };
  EXPECT_EQ(Cupon("{}"), expected);
}

TEST(CuponPlanPagoTest, ExamplePrintsEveryValueInItsCell) {
  const Blocks blocks = CuponPlanPagoBlocks(ExampleData("cupon.json"), FixedConfig());
  ASSERT_EQ(blocks.size(), 38u);
  ExpectCells(blocks, {
                          {30, 11, "Pedro Ignacio Morales Vidal"},
                          {30, 14, "12.345.678-5"},
                          {30, 23, "Repactación"},
                          {30, 26, "$ 125.400"},
                          {30, 29, "05/03/2024"},
                          {30, 32, "24"},
                          {30, 35, "0098765432"},
                          {30, 38, "1,85%"},
                          {30, 41, "$ 3.009.600"},
                          {30, 44, "0012345678"},
                          {70, 8, "Operación - 0098765432"},
                          {104, 8, "Monto ($)"},
                          {104, 11, "$ 3.250.000"},
                          {104, 14, "$ 350.000"},
                          {104, 17, "$ 109.600"},
                          {104, 20, "$ 3.009.600"},
                          {70, 41, "Total Abono ($) 350.000"},
                      });
}

TEST(CuponPlanPagoTest, OperationNumberFallsBackToSnakeCase) {
  struct Case {
    std::string data;
    std::string number;
  };
  const std::vector<Case> cases = {
      {R"({"n_operacion": "0066604321"})", "0066604321"},
      {R"({"nOperacion": "0098765432", "n_operacion": "0066604321"})", "0098765432"},
      {R"({"nOperacion": " ", "n_operacion": "0066604321"})", "0066604321"},
  };
  for (const Case& c : cases) {
    const Blocks blocks = Cupon(c.data);
    EXPECT_EQ(TextAt(blocks, 30, 35), c.number) << c.data;
    EXPECT_EQ(TextAt(blocks, 70, 8), "Operación - " + c.number) << c.data;
  }
}

TEST(CuponPlanPagoTest, CreationDateIsPrintedWithSlashes) {
  struct Case {
    std::string date;
    std::string printed;
  };
  const std::vector<Case> cases = {
      {"2024-03-05", "05/03/2024"},
      {"05032024143000", "05/03/2024"},
      {" por definir ", "por definir"},
  };
  for (const Case& c : cases) {
    const Blocks blocks = Cupon(R"({"planPago": {"fechaCreacion": ")" + c.date + R"("}})");
    EXPECT_EQ(TextAt(blocks, 30, 29), c.printed) << c.date;
  }
}

TEST(CuponPlanPagoTest, NewBalanceIsPrintedOnBothSides) {
  const Blocks blocks = Cupon(R"({"simboloMoneda": "$", "planPago": {"nuevoSaldo": 1500}})");
  EXPECT_EQ(TextAt(blocks, 30, 41), "$ 1.500");
  EXPECT_EQ(TextAt(blocks, 104, 20), "$ 1.500");
}

TEST(CuponPlanPagoTest, PaymentLineShowsTheFigureWithoutTheSymbol) {
  struct Case {
    std::string members;
    std::string line;
  };
  const std::vector<Case> cases = {
      {R"("simboloMoneda": "$", "planPago": {"totalAbono": 12345})", "Total Abono ($) 12.345"},
      {R"("simboloMoneda": "US$", "planPago": {"totalAbono": 10})", "Total Abono (US$) 10"},
      {R"("planPago": {"totalAbono": 10})", "Total Abono () 10"},
      {R"("simboloMoneda": "UF", "decimal": 2, "planPago": {"totalAbono": 1234.5})",
       "Total Abono (UF) 1.234,50"},
      // Every occurrence goes, also inside the figure.
      {R"("simboloMoneda": "1", "planPago": {"totalAbono": 1215})", "Total Abono (1) .25"},
      {R"("simboloMoneda": "$", "planPago": {"totalAbono": "no aplica"})", "Total Abono ($) "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextAt(Cupon("{" + c.members + "}"), 70, 41), c.line) << c.members;
  }
}

TEST(CuponPlanPagoTest, DecimalsApplyToEveryAmount) {
  const Blocks blocks = CuponPlanPagoBlocks(ExampleData("cupon_uf.json"), FixedConfig());
  ExpectCells(blocks, {
                          {30, 26, "UF 12,35"},
                          {30, 29, "05/03/2024"},
                          {30, 35, "0066604321"},
                          {30, 38, "0,95"},
                          {30, 41, "UF 444,60"},
                          {70, 8, "Operación - 0066604321"},
                          {104, 8, "Monto (UF)"},
                          {104, 11, "UF 512,80"},
                          {104, 14, "UF 50,00"},
                          {104, 17, "UF 18,20"},
                          {104, 20, "UF 444,60"},
                          {70, 41, "Total Abono (UF) 50,00"},
                      });
}

}  // namespace
}  // namespace cvencida
