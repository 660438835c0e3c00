#include "templates/cvencida/liquidacion_operacion_cartera.hpp"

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

Blocks Liquidacion(std::string_view data) {
  return LiquidacionOperacionCarteraBlocks(Data(data), FixedConfig());
}

// {"operaciones": [n objects]}, numbered 1001, 1002, ... with debts 10, 20, ...
std::string WithOperations(int n) {
  std::string list;
  for (int i = 1; i <= n; ++i) {
    if (i > 1) list += ", ";
    list += R"({"opeOperacion": ")" + std::to_string(1000 + i) +
            R"(", "opeMontoTotalDeudaOperacion": )" + std::to_string(10 * i) + "}";
  }
  return R"({"operaciones": [)" + list + "]}";
}

TEST(LiquidacionOperacionCarteraTest, EmptyDataGivesTheWholePageWithoutOperations) {
  const Blocks expected = {
      {2, 2, "Liquidación de operaciones en cartera", 9},
      {2, 8, "Datos del cliente", 8},
      {2, 11, "Nombre", 7},
      {28, 11, "", 7},
      {2, 14, "Cédula de identidad", 7},
      {28, 14, "", 7},
      {2, 20, "Datos de la operación", 8},
      {2, 23, "N° de operación", 7},
      {40, 23, "Monto deuda ()", 7},
      {2, 29, "Datos de la liquidación", 8},
      {2, 32, "Sucursal", 7},
      {28, 32, "", 7},
      {2, 35, "Fecha de pago", 7},
      {28, 35, "", 7},
      {2, 41, "[ ] Efectivo", 7},
      {20, 41, "[ ] Documento", 7},
      {2, 50, std::string(45, '_'), 7},
      {20, 53, "Firma cliente", 7},
      {70, 8, "Correlativo - 0", 7},
      {105, 8, "Monto ()", 7},
      {70, 11, "Capital", 7},
      {105, 11, "0", 7},
      {70, 14, "Intereses vencidos", 7},
      {105, 14, "0", 7},
      {70, 17, "Intereses suspendidos", 7},
      {105, 17, "0", 7},
      {70, 20, "Intereses penales", 7},
      {105, 20, "0", 7},
      {70, 23, "Gastos judiciales", 7},
      {105, 23, "0", 7},
      {70, 26, "Gastos de cobranza", 7},
      {105, 26, "0", 7},
      {70, 29, "Comisión", 7},
      {105, 29, "0", 7},
      {70, 32, "Comisión penal", 7},
      {105, 32, "0", 7},
      {70, 35, "Garantía", 7},
      {105, 35, "0", 7},
      {70, 38, "Total descuento", 7},
      {105, 38, "", 7},
      {70, 41, "Total a pagar", 7},
      {105, 41, "0", 7},
  };
  EXPECT_EQ(Liquidacion("{}"), expected);
}

TEST(LiquidacionOperacionCarteraTest, OperationRowsMoveTheLowerLeftSectionDown) {
  struct Case {
    int operations;
    int rows_printed;
    int64_t section_row;  // "Datos de la liquidación"
  };
  const std::vector<Case> cases = {{0, 0, 29}, {1, 1, 32}, {15, 15, 74}, {20, 15, 74}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operations);
    const Blocks blocks = Liquidacion(WithOperations(c.operations));
    ASSERT_EQ(blocks.size(), 42u + 2u * c.rows_printed);
    // The rows follow the headings, in list order, one every 3 rows from row 26.
    for (int i = 0; i < c.rows_printed; ++i) {
      const Blocks::value_type& number = blocks[9 + 2 * i];
      const Blocks::value_type& debt = blocks[10 + 2 * i];
      EXPECT_EQ(number, (templates::Block{2, 26 + 3 * i, std::to_string(1001 + i), 7}));
      EXPECT_EQ(debt, (templates::Block{40, 26 + 3 * i, std::to_string(10 * (i + 1)), 7}));
    }
    const int64_t r = c.section_row;
    ExpectCells(blocks, {
                            {2, r, "Datos de la liquidación"},
                            {2, r + 3, "Sucursal"},
                            {2, r + 6, "Fecha de pago"},
                            {2, r + 12, "[ ] Efectivo"},
                            {20, r + 12, "[ ] Documento"},
                            {2, r + 21, std::string(45, '_')},
                            {20, r + 24, "Firma cliente"},
                            // The right-hand column stays where it is.
                            {70, 8, "Correlativo - 0"},
                            {70, 41, "Total a pagar"},
                        });
  }
}

TEST(LiquidacionOperacionCarteraTest, OnlyObjectsOfAnArrayTakeARow) {
  struct Case {
    std::string operations;
    std::vector<std::string> numbers;
  };
  const std::vector<Case> cases = {
      {R"([7, "0012345678", {"opeOperacion": "0099"}])", {"0099"}},
      {R"([null, {"opeOperacion": 12}, [], {"opeOperacion": "  13 "}])", {"12", "13"}},
      {R"({"opeOperacion": "0099"})", {}},
      {R"("0099")", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operations);
    const Blocks blocks = Liquidacion(R"({"operaciones": )" + c.operations + "}");
    ASSERT_EQ(blocks.size(), 42u + 2 * c.numbers.size());
    for (size_t i = 0; i < c.numbers.size(); ++i) {
      EXPECT_EQ(TextAt(blocks, 2, 26 + 3 * static_cast<int64_t>(i)), c.numbers[i]);
    }
  }
}

TEST(LiquidacionOperacionCarteraTest, OperationWithoutItsMembersPrintsEmptyTexts) {
  const Blocks blocks = Liquidacion(R"({"simboloMoneda": "$", "operaciones": [
      {"opeMontoTotalDeudaOperacion": 1500}, {"opeOperacion": "0042"},
      {"opeOperacion": null, "opeMontoTotalDeudaOperacion": "pendiente"}]})");
  ExpectCells(blocks, {
                          {2, 26, ""},
                          {40, 26, "$ 1.500"},
                          {2, 29, "0042"},
                          {40, 29, ""},
                          {2, 32, ""},
                          {40, 32, ""},
                      });
}

TEST(LiquidacionOperacionCarteraTest, TotalLeavesOutGuaranteeAndDiscount) {
  const Blocks blocks = Liquidacion(R"({"totalDescuento": 200, "totalDetallePagar": {
      "liqCapital": 1000, "liqGarantia": 500, "liqInteresPenal": 100,
      "liqInteresPenalNuevo": 50, "liqGastoCobranza": 30, "liqGastoCobranzaNuevo": 20,
      "liqComisionPenal": "n/a"}})");
  ExpectCells(blocks, {
                          {105, 11, "1.000"},
                          {105, 20, "150"},
                          {105, 26, "50"},
                          {105, 32, "0"},
                          {105, 35, "500"},
                          {105, 38, "200"},
                          {105, 41, "1.200"},
                      });
}

TEST(LiquidacionOperacionCarteraTest, DecimalsApplyToEveryAmountButTheDiscount) {
  const Blocks blocks = Liquidacion(R"({"simboloMoneda": "US$", "decimales": 0, "decimal": 2,
      "totalDescuento": "15,5", "operaciones": [{"opeOperacion": "1", "opeMontoTotalDeudaOperacion": 1250.4}],
      "totalDetallePagar": {"liqCapital": 1200, "liqInteresVencido": 50.25}})");
  ExpectCells(blocks, {
                          {40, 23, "Monto deuda (US$)"},
                          {40, 26, "US$ 1.250,40"},
                          {105, 8, "Monto (US$)"},
                          {105, 11, "US$ 1.200,00"},
                          {105, 14, "US$ 50,25"},
                          {105, 35, "US$ 0,00"},
                          {105, 38, "15,5"},
                          {105, 41, "US$ 1.250,25"},
                      });
}

TEST(LiquidacionOperacionCarteraTest, ExamplePrintsEveryValueInItsCell) {
  const Blocks blocks =
      LiquidacionOperacionCarteraBlocks(ExampleData("liquidacion.json"), FixedConfig());
  ASSERT_EQ(blocks.size(), 48u);
  ExpectCells(blocks, {
                          {28, 11, "Constanza Valenzuela Muñoz"},
                          {28, 14, "15.432.109-8"},
                          {40, 23, "Monto deuda ($)"},
                          {2, 26, "0012345678"},
                          {40, 26, "$ 1.250.000"},
                          {2, 29, "0012349911"},
                          {40, 29, "$ 486.300"},
                          {2, 32, "0012350042"},
                          {40, 32, "$ 91.750"},
                          {2, 38, "Datos de la liquidación"},
                          {28, 41, "Concepción"},
                          {28, 44, "20240305"},
                          {20, 62, "Firma cliente"},
                          {70, 8, "Correlativo - 000987"},
                          {105, 11, "$ 1.650.000"},
                          {105, 14, "$ 98.400"},
                          {105, 17, "$ 12.100"},
                          {105, 20, "$ 9.150"},
                          {105, 23, "$ 45.000"},
                          {105, 26, "$ 21.000"},
                          {105, 29, "$ 3.500"},
                          {105, 32, "$ 900"},
                          {105, 35, "$ 60.000"},
                          {105, 38, "$ 25.000"},
                          {105, 41, "$ 1.840.050"},
                      });
}

}  // namespace
}  // namespace cvencida
