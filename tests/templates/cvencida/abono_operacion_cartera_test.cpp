#include "templates/cvencida/abono_operacion_cartera.hpp"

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

const std::string kRule(45, '_');

Blocks Abono(std::string_view data) {
  return AbonoOperacionCarteraBlocks(Data(data), FixedConfig());
}

TEST(AbonoOperacionCarteraTest, EmptyDataGivesTheWholeVoucherWithEmptyValues) {
  const Blocks expected = {
      {2, 2, "Abono a operación en cartera", 9},
      {2, 8, "Datos del cliente", 8},
      {2, 11, "Nombre", 7},
      {28, 11, "", 7},
      {2, 14, "Cédula de identidad", 7},
      {28, 14, "", 7},
      {2, 20, "Datos de la operación", 8},
      {2, 23, "N° de operación", 7},
      {28, 23, "", 7},
      {2, 26, "Monto adeudado", 7},
      {28, 26, "", 7},
      {2, 32, "Datos del abono", 8},
      {2, 35, "Sucursal", 7},
      {28, 35, "", 7},
      {2, 38, "Fecha de pago", 7},
      {28, 38, "", 7},
      {2, 44, "[ ] Efectivo", 7},
      {20, 44, "[ ] Documento", 7},
      {2, 53, kRule, 7},
      {20, 56, "Firma cliente", 7},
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
      {70, 38, "Total a pagar", 7},
      {105, 38, "0", 7},
  };
  EXPECT_EQ(Abono("{}"), expected);
}

TEST(AbonoOperacionCarteraTest, ExamplePrintsEveryValueInItsCell) {
  const Blocks blocks = AbonoOperacionCarteraBlocks(ExampleData("abono.json"), FixedConfig());
  ASSERT_EQ(blocks.size(), 42u);
  ExpectCells(blocks, {
                          {28, 11, "María José Fuentes Araya"},
                          {28, 14, "12.345.678-5"},
                          {28, 23, "0012345678"},
                          {28, 26, "$ 1.850.000"},
                          {28, 35, "Santiago Centro"},
                          {28, 38, "05/03/2024"},
                          {70, 8, "Correlativo - 000123"},
                          {105, 8, "Monto ($)"},
                          {105, 11, "$ 450.000"},
                          {105, 14, "$ 32.500"},
                          {105, 17, "$ 0"},
                          {105, 20, "$ 5.350"},
                          {105, 23, "$ 0"},
                          {105, 26, "$ 10.000"},
                          {105, 29, "$ 2.500"},
                          {105, 32, "$ 0"},
                          {105, 35, "$ 15.000"},
                          {105, 38, "$ 515.350"},
                      });
}

TEST(AbonoOperacionCarteraTest, TotalAddsEveryAmountGuaranteeIncluded) {
  // Penal interest in two parts, a guarantee, a capital sent with thousands dots
  // and a commission that does not read as a number.
  const Blocks blocks = Abono(R"({"totalDetallePagar": {
      "aboCapital": "1.000", "aboInteresPenalIngreso": 100, "aboInteresPenalNuevo": 50,
      "aboGastoCobranzaIngreso": 30, "aboGastoCobranzaNuevo": 20,
      "aboGarantia": 500, "aboComision": "n/a"}})");
  ExpectCells(blocks, {
                          {105, 11, "1.000"},
                          {105, 20, "150"},
                          {105, 26, "50"},
                          {105, 29, "0"},
                          {105, 35, "500"},
                          {105, 38, "1.700"},
                      });
}

TEST(AbonoOperacionCarteraTest, TotalSumsInReadingOrder) {
  // 0.1 + 0.2 + 0.3 read in this order is 0.6000000000000001, which shows at 16
  // decimals; summing the last two first would give exactly 0.6.
  const Blocks blocks = Abono(R"({"decimales": 16, "totalDetallePagar": {
      "aboCapital": 0.1, "aboInteresVencido": 0.2, "aboGarantia": 0.3}})");
  EXPECT_EQ(TextAt(blocks, 105, 38), "0,6000000000000001");
}

TEST(AbonoOperacionCarteraTest, DecimalsComeFromDecimalesElseDecimal) {
  struct Case {
    std::string members;
    std::string capital;
  };
  const std::vector<Case> cases = {
      {R"("decimal": 2)", "$ 1.234,56"},
      {R"("decimales": 0, "decimal": 2)", "$ 1.234,56"},
      {R"("decimales": null, "decimal": "1")", "$ 1.234,6"},
      {R"("decimales": "abc", "decimal": 2)", "$ 1.234,56"},
      {R"("decimales": 2, "decimal": 4)", "$ 1.234,56"},
      {R"("decimales": -1, "decimal": 2)", "$ 1.235"},
      {R"("decimales": "2")", "$ 1.234,56"},
      {R"("decimales": 2.5)", "$ 1.234,560"},
  };
  for (const Case& c : cases) {
    const Blocks blocks = Abono(R"({"simboloMoneda": "$", )" + c.members +
                                R"(, "operacion": {"opeMontoTotalDeudaOperacion": 1234.56},
                                   "totalDetallePagar": {"aboCapital": 1234.56}})");
    EXPECT_EQ(TextAt(blocks, 28, 26), c.capital) << c.members;
    EXPECT_EQ(TextAt(blocks, 105, 11), c.capital) << c.members;
    EXPECT_EQ(TextAt(blocks, 105, 38), c.capital) << c.members;
  }
}

TEST(AbonoOperacionCarteraTest, OperationAndAmountOwedFallBack) {
  struct Case {
    std::string data;
    std::string operation;
    std::string owed;
  };
  const std::vector<Case> cases = {
      {R"({"operacion": {"opeOperacion": "77", "opeMontoTotalDeudaOperacion": 2500,
                         "opeMontoTotalDeuda": 1500}})",
       "77", "2.500"},
      {R"({"operacion": {"opeOperacion": "78", "opeMontoTotalDeudaOperacion": null,
                         "opeMontoTotalDeuda": 1500}})",
       "78", "1.500"},
      {R"({"operacion": {"opeOperacion": "79", "opeMontoTotalDeudaOperacion": 0,
                         "opeMontoTotalDeuda": 1500}})",
       "79", "0"},
      {R"({"operacion": {"opeOperacion": 80, "opeMontoTotalDeudaOperacion": "sin dato"}})", "80",
       ""},
      {R"({"operacion": "0012345678"})", "0012345678", ""},
  };
  for (const Case& c : cases) {
    const Blocks blocks = Abono(c.data);
    EXPECT_EQ(TextAt(blocks, 28, 23), c.operation) << c.data;
    EXPECT_EQ(TextAt(blocks, 28, 26), c.owed) << c.data;
  }
}

TEST(AbonoOperacionCarteraTest, BranchOfTheExecutiveWinsOverTheTopLevelOne) {
  struct Case {
    std::string data;
    std::string branch;
  };
  const std::vector<Case> cases = {
      {R"({"ejecutivoConectado": {"sucursal": "Temuco"}, "sucursal": "Osorno"})", "Temuco"},
      {R"({"sucursal": "Osorno"})", "Osorno"},
      {R"({"ejecutivoConectado": {"sucursal": "  "}, "sucursal": "Osorno"})", "Osorno"},
      {R"({"ejecutivoConectado": {"nombre": "Ana"}})", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(TextAt(Abono(c.data), 28, 35), c.branch) << c.data;
}

TEST(AbonoOperacionCarteraTest, CorrelativeDefaultsToZero) {
  struct Case {
    std::string data;
    std::string heading;
  };
  const std::vector<Case> cases = {
      {R"({"nCorrelativo": "   "})", "Correlativo - 0"},
      {R"({"nCorrelativo": null})", "Correlativo - 0"},
      {R"({"nCorrelativo": " 000123 "})", "Correlativo - 000123"},
      {R"({"nCorrelativo": 4187})", "Correlativo - 4187"},
  };
  for (const Case& c : cases) EXPECT_EQ(TextAt(Abono(c.data), 70, 8), c.heading) << c.data;
}

}  // namespace
}  // namespace cvencida
