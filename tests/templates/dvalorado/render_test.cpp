// The bank guarantee and the generic valued document rendered from the sample
// requests, read back from the PDF with their words at the grid cells.

#include <gtest/gtest.h>

#include "base/log.hpp"
#include "templates/render.hpp"
#include "templates/testing/grid_testing.hpp"

namespace dvalorado {
namespace {

using grid_testing::PdfWords;
using grid_testing::PlacedWord;
using grid_testing::TextAtCell;

struct Rendered {
  std::vector<PlacedWord> words;
  std::vector<std::string> log;
};

Rendered RenderExample(const char* example) {
  const json::Value request = grid_testing::ExampleRequest(example);
  base::ScopedLogCapture capture;
  base::Result<std::string> pdf = templates::RenderPDF(
      request["template"].get<std::string>(), request["data"], grid_testing::FixedConfig());
  if (!pdf.ok()) {
    ADD_FAILURE() << example << ": " << pdf.error().message();
    return {};
  }
  return Rendered{PdfWords(pdf.value()), capture.messages()};
}

TEST(DvaloradoRender, BankGuaranteeLandsOnItsCells) {
  const Rendered page = RenderExample("boleta_garantia.json");
  const std::vector<PlacedWord>& w = page.words;
  EXPECT_EQ(TextAtCell(w, 104, 3), "000123");
  EXPECT_EQ(TextAtCell(w, 104, 77), "000123");
  EXPECT_EQ(TextAtCell(w, 54, 15), "COMPROBANTE DE EMISION");
  EXPECT_EQ(TextAtCell(w, 10, 92), "Tipo Documento: BOLETA DE GARANTIA PAGADERA A LA VISTA");
  EXPECT_EQ(TextAtCell(w, 10, 117),
            "Beneficiario: Ilustre Municipalidad de Ñuñoa Rut N° 69.070.300-3");
  EXPECT_EQ(TextAtCell(w, 63, 156), "PAGADERA A LA VISTA");
  EXPECT_EQ(TextAtCell(w, 38, 176), "$ 1.500.000 (un millón quinientos mil PESOS CHILENOS)");
  EXPECT_EQ(TextAtCell(w, 10, 60), "licitación pública 2024-118, incluidas multas y reajustes");
  EXPECT_EQ(TextAtCell(w, 45, 183),
            "calle Irarrázaval, licitación pública 2024-118, incluidas multas y reajustes");
  EXPECT_EQ(TextAtCell(w, 51, 206), "5 de SEPTIEMBRE de 2024");
  EXPECT_EQ(page.log,
            std::vector<std::string>{
                "render pdf template=boletagarantia blocks=33 paper=Letter grid=130x220"});
}

TEST(DvaloradoRender, GenericDocumentLandsOnItsCells) {
  const Rendered page = RenderExample("generic_print.json");
  const std::vector<PlacedWord>& w = page.words;
  EXPECT_EQ(TextAtCell(w, 0, 2), "VALE VISTA");
  EXPECT_EQ(TextAtCell(w, 2, 8), "Serie: VV-204518");
  EXPECT_EQ(TextAtCell(w, 92, 8), "$ 4.875.300");
  EXPECT_EQ(TextAtCell(w, 2, 12), "Sucursal: Concepción Centro");
  EXPECT_EQ(TextAtCell(w, 44, 12), "Fecha 05/03/2024");
  EXPECT_EQ(TextAtCell(w, 92, 16), "76.123.456-0");
  EXPECT_EQ(TextAtCell(w, 44, 20),
            "$ 4.875.300 (cuatro millones ochocientos setenta y cinco mil trescientos PESOS "
            "CHILENOS)");
  EXPECT_EQ(TextAtCell(w, 92, 24), "15.482.907-K");
  EXPECT_EQ(TextAtCell(w, 44, 28), "Pago factura 15 de marzo");
  EXPECT_EQ(page.log, std::vector<std::string>{
                          "render pdf template=generic blocks=16 paper=Letter grid=130x220"});
}

}  // namespace
}  // namespace dvalorado
