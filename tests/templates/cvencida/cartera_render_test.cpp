// The three forms printed through the template table to a PDF, read back with
// pdftotext: each text must land on its grid cell.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "templates/render.hpp"
#include "templates/testing/block_lookup.hpp"
#include "templates/testing/grid_testing.hpp"

namespace cvencida {
namespace {

using grid_testing::Cell;
using grid_testing::Data;
using grid_testing::FixedConfig;

struct RenderCase {
  std::string example;
  std::vector<Cell> cells;
};

class CarteraRenderTest : public testing::TestWithParam<RenderCase> {};

TEST_P(CarteraRenderTest, TextsLandOnTheirCells) {
  const json::Value body = grid_testing::ExampleRequest(GetParam().example);
  const auto pdf =
      templates::RenderPDF(body["template"].get<std::string>(), body["data"], FixedConfig());
  ASSERT_TRUE(pdf.ok()) << pdf.error().message();
  const auto words = grid_testing::PdfWords(pdf.value());
  for (const Cell& c : GetParam().cells) {
    EXPECT_EQ(grid_testing::TextAtCell(words, c.x, c.y), c.text)
        << "at (" << c.x << ", " << c.y << ")";
  }
}

INSTANTIATE_TEST_SUITE_P(Examples, CarteraRenderTest,
                         testing::Values(RenderCase{"abono.json",
                                                    {
                                                        {2, 2, "Abono a operación en cartera"},
                                                        {28, 11, "María José Fuentes Araya"},
                                                        {28, 26, "$ 1.850.000"},
                                                        {70, 8, "Correlativo - 000123"},
                                                        {70, 38, "Total a pagar"},
                                                        {105, 38, "$ 515.350"},
                                                        {20, 56, "Firma cliente"},
                                                    }},
                                         RenderCase{"abono_uf.json",
                                                    {
                                                        {28, 26, "UF 1.523,45"},
                                                        {28, 35, "Viña del Mar"},
                                                        {70, 8, "Correlativo - 4187"},
                                                        {105, 38, "UF 126,00"},
                                                    }},
                                         RenderCase{
                                             "liquidacion.json",
                                             {
                                                 {2, 2, "Liquidación de operaciones en cartera"},
                                                 {2, 32, "0012350042"},
                                                 {40, 32, "$ 91.750"},
                                                 {2, 38, "Datos de la liquidación"},
                                                 {20, 62, "Firma cliente"},
                                                 {105, 41, "$ 1.840.050"},
                                             }},
                                         RenderCase{"liquidacion_usd.json",
                                                    {
                                                        {40, 23, "Monto deuda (US$)"},
                                                        {40, 26, "US$ 12.850,40"},
                                                        {2, 32, "Datos de la liquidación"},
                                                        {105, 38, "150,00"},
                                                        {105, 41, "US$ 12.850,40"},
                                                    }},
                                         RenderCase{"cupon.json",
                                                    {
                                                        {2, 2, "Cupón de plan de pago"},
                                                        {30, 23, "Repactación"},
                                                        {30, 29, "05/03/2024"},
                                                        {104, 11, "$ 3.250.000"},
                                                        {70, 41, "Total Abono ($) 350.000"},
                                                        {88, 65, "Firma cliente"},
                                                    }},
                                         RenderCase{"cupon_uf.json",
                                                    {
                                                        {70, 8, "Operación - 0066604321"},
                                                        {104, 20, "UF 444,60"},
                                                        {70, 41, "Total Abono (UF) 50,00"},
                                                    }}),
                         [](const testing::TestParamInfo<RenderCase>& info) {
                           std::string name =
                               info.param.example.substr(0, info.param.example.find('.'));
                           return name;
                         });

TEST(CarteraTemplateNamesTest, EveryNameSelectsItsForm) {
  struct Names {
    std::string title;
    std::vector<std::string> names;
  };
  const std::vector<Names> forms = {
      {"Abono a operación en cartera",
       {"abono", "abonooperacioncartera", "abono-operacion-cartera", "abono_operacion_cartera",
        "ABONO_OPERACION_EN_CARTERA"}},
      {"Liquidación de operaciones en cartera",
       {"liquidacion", "liquidacionoperacioncartera", "Liquidacion-Operacion-Cartera",
        "liquidacion_operacion_cartera", "liquidacion_operacion_en_cartera"}},
      {"Cupón de plan de pago", {"CUPON", "cuponplanpago", "cupon-plan-pago", "cupon_plan_pago"}},
  };
  for (const Names& form : forms) {
    for (const std::string& name : form.names) {
      const auto pdf = templates::RenderPDF(name, Data("{}"), FixedConfig());
      ASSERT_TRUE(pdf.ok()) << name << ": " << pdf.error().message();
      EXPECT_EQ(grid_testing::TextAtCell(grid_testing::PdfWords(pdf.value()), 2, 2), form.title)
          << name;
    }
  }
}

}  // namespace
}  // namespace cvencida
