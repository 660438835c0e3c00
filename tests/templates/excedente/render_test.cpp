// The surplus payment request rendered from the sample requests, read back from
// the PDF with its words at the grid cells.

#include <gtest/gtest.h>

#include "base/log.hpp"
#include "templates/render.hpp"
#include "templates/testing/grid_testing.hpp"

namespace excedente {
namespace {

using grid_testing::PlacedWord;
using grid_testing::TextAtCell;

std::vector<PlacedWord> RenderExample(const char* example, std::vector<std::string>* log) {
  const json::Value request = grid_testing::ExampleRequest(example);
  base::ScopedLogCapture capture;
  base::Result<std::string> pdf = templates::RenderPDF(
      request["template"].get<std::string>(), request["data"], grid_testing::FixedConfig());
  *log = capture.messages();
  if (!pdf.ok()) {
    ADD_FAILURE() << example << ": " << pdf.error().message();
    return {};
  }
  return grid_testing::PdfWords(pdf.value());
}

TEST(ExcedenteRender, TransferRequestLandsOnItsCells) {
  std::vector<std::string> log;
  const std::vector<PlacedWord> w = RenderExample("excedentes_transferencia.json", &log);
  EXPECT_EQ(TextAtCell(w, 2, 2), "Solicitud de pago de excedentes");
  EXPECT_EQ(TextAtCell(w, 2, 11), "N° folio: EX-2024-00871");
  EXPECT_EQ(TextAtCell(w, 2, 26), "Nombre cliente: Ana María González Muñoz");
  EXPECT_EQ(TextAtCell(w, 2, 35), "Destino de pago: Transferencia electrónica");
  EXPECT_EQ(TextAtCell(w, 16, 53), "Operación");
  EXPECT_EQ(TextAtCell(w, 52, 59), "$ 133.150");
  EXPECT_EQ(TextAtCell(w, 98, 59), "Devolución de prima");
  EXPECT_EQ(TextAtCell(w, 40, 65), "Total a pagar: $ 287.450");
  EXPECT_EQ(TextAtCell(w, 70, 77), "Firma Cliente");
  EXPECT_EQ(TextAtCell(w, 2, 86), "Documento válido sólo con firma y timbre del banco.");
  EXPECT_EQ(log, std::vector<std::string>{
                     "render pdf template=excedentes blocks=41 paper=Letter grid=130x220"});
}

TEST(ExcedenteRender, ProductPaymentLandsOnItsCells) {
  std::vector<std::string> log;
  const std::vector<PlacedWord> w = RenderExample("excedentes_pago_producto.json", &log);
  EXPECT_EQ(TextAtCell(w, 2, 44), "Monto de deuda: UF 1.250,50");
  EXPECT_EQ(TextAtCell(w, 2, 56), "15/01/2024");
  EXPECT_EQ(TextAtCell(w, 52, 59), "UF 21,20");
  EXPECT_EQ(TextAtCell(w, 52, 62), "$ 3.500");
  EXPECT_EQ(TextAtCell(w, 2, 68), "Total registros: 3");
}

}  // namespace
}  // namespace excedente
