#include "templates/excedente/solicitud_pago.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "templates/testing/block_lookup.hpp"
#include "templates/testing/grid_testing.hpp"

namespace excedente {
namespace {

using grid_testing::BlocksFrom;
using grid_testing::BlocksOnRow;
using grid_testing::Data;
using grid_testing::FixedConfig;
using grid_testing::TextAt;
using templates::Block;
using templates::Blocks;

const std::string kRule(26, '_');

TEST(SolicitudPagoBlocks, EmptyDataGivesTheBarePage) {
  const Blocks expected = {
      {2, 2, "Solicitud de pago de excedentes", 9},
      {2, 8, "1. Datos de la solicitud de pago de excedente", 8},
      {2, 11, "N° folio: ", 7},
      {2, 14, "Ejecutivo: ", 7},
      {2, 20, "2. Datos del cliente", 8},
      {2, 23, "Rut cliente: ", 7},
      {2, 26, "Nombre cliente: ", 7},
      {2, 32, "3. Datos del pago", 8},
      {2, 38, "Excedente por pagar", 8},
      {2, 41, "Fecha", 7},
      {16, 41, "Operación", 7},
      {30, 41, "Origen", 7},
      {52, 41, "Monto", 7},
      {66, 41, "Sucursal", 7},
      {82, 41, "Ejecutivo", 7},
      {98, 41, "Motivo", 7},
      {2, 47, "Total registros: 0", 7},
      {40, 47, "Total a pagar: ", 7},
      {40, 56, kRule, 7},
      {40, 59, "Firma Banco", 7},
      {70, 56, kRule, 7},
      {70, 59, "Firma Cliente", 7},
  };
  EXPECT_EQ(SolicitudPagoBlocks(Data("{}"), FixedConfig()), expected);
}

TEST(SolicitudPagoBlocks, PrintDataNotAnObjectGivesTheBarePageWithItsFooter) {
  const Blocks bare = SolicitudPagoBlocks(Data("{}"), FixedConfig());
  for (const char* data : {R"({"printData": "folio 12"})", R"({"printData": [{"folio": 1}]})"}) {
    EXPECT_EQ(SolicitudPagoBlocks(Data(data), FixedConfig()), bare) << data;
  }
  Blocks with_footer = bare;
  with_footer.push_back(Block{2, 68, "Copia cliente", 7});
  EXPECT_EQ(SolicitudPagoBlocks(Data(R"({"printData": "x", "footerText": " Copia cliente "})"),
                                FixedConfig()),
            with_footer);
}

json::Value TransferRequest() {
  return grid_testing::ExampleRequest("excedentes_transferencia.json")["data"];
}

const Blocks kTransfer = {
    {2, 2, "Solicitud de pago de excedentes", 9},
    {2, 8, "1. Datos de la solicitud de pago de excedente", 8},
    {2, 11, "N° folio: EX-2024-00871", 7},
    {2, 14, "Ejecutivo: Rodrigo Pizarro Lagos", 7},
    {2, 20, "2. Datos del cliente", 8},
    {2, 23, "Rut cliente: 12.345.678-5", 7},
    {2, 26, "Nombre cliente: Ana María González Muñoz", 7},
    {2, 32, "3. Datos del pago", 8},
    {2, 35, "Destino de pago: Transferencia electrónica", 7},
    {2, 38, "Banco: Banco Ostrel", 7},
    {2, 41, "Producto: Cuenta Corriente", 7},
    {2, 44, "Numero de cuenta: 00-123-45678-09", 7},
    {2, 50, "Excedente por pagar", 8},
    {2, 53, "Fecha", 7},
    {16, 53, "Operación", 7},
    {30, 53, "Origen", 7},
    {52, 53, "Monto", 7},
    {66, 53, "Sucursal", 7},
    {82, 53, "Ejecutivo", 7},
    {98, 53, "Motivo", 7},
    {2, 56, "05/03/2024", 7},
    {16, 56, "710045821", 7},
    {30, 56, "Crédito de consumo", 7},
    {52, 56, "$ 154.300", 7},
    {66, 56, "Providencia", 7},
    {82, 56, "R. Pizarro", 7},
    {98, 56, "Pago en exceso", 7},
    {2, 59, "12/03/2024", 7},
    {16, 59, "710045822", 7},
    {30, 59, "Seguro desgravamen", 7},
    {52, 59, "$ 133.150", 7},
    {66, 59, "Providencia", 7},
    {82, 59, "R. Pizarro", 7},
    {98, 59, "Devolución de prima", 7},
    {2, 65, "Total registros: 2", 7},
    {40, 65, "Total a pagar: $ 287.450", 7},
    {40, 74, kRule, 7},
    {40, 77, "Firma Banco", 7},
    {70, 74, kRule, 7},
    {70, 77, "Firma Cliente", 7},
    {2, 86, "Documento válido sólo con firma y timbre del banco.", 7},
};

TEST(SolicitudPagoBlocks, LaysOutATransferWithItsItems) {
  EXPECT_EQ(SolicitudPagoBlocks(TransferRequest(), FixedConfig()), kTransfer);
}

// The blocks after the payment section's title, down to, not including, the
// table heading.
Blocks DestinationBlocks(const Blocks& blocks) {
  const Blocks section = BlocksFrom(blocks, "3. Datos del pago");
  if (section.empty()) return {};
  auto heading = std::find_if(section.begin(), section.end(),
                              [](const Block& b) { return b.text == "Excedente por pagar"; });
  return Blocks(section.begin() + 1, heading);
}

int64_t RowOf(const Blocks& blocks, const std::string& text) {
  for (const Block& block : blocks) {
    if (block.text == text) return block.y;
  }
  return -1;
}

constexpr const char* kPaymentDetails = R"({"printData": {
  "bancoDescripcion": "Banco Ostrel", "productoDescripcion": "Crédito hipotecario",
  "trfOperacion": "00-123-45678-09", "operacionDeuda": "820077310", "montoDeuda": 1250.5,
  "simboloMoneda": "UF", "decimal": 2}})";

struct DestinationCase {
  const char* name;
  const char* destino_pago;  // JSON, or empty for no member
  Blocks destination;
  int64_t heading_row;
};

class Destination : public testing::TestWithParam<DestinationCase> {};

TEST_P(Destination, PrintsItsLinesAndMovesTheTable) {
  json::Value data = Data(kPaymentDetails);
  if (*GetParam().destino_pago != '\0') {
    data["printData"]["destinoPago"] = Data(GetParam().destino_pago);
  }
  const Blocks blocks = SolicitudPagoBlocks(data, FixedConfig());
  EXPECT_EQ(DestinationBlocks(blocks), GetParam().destination);
  EXPECT_EQ(RowOf(blocks, "Excedente por pagar"), GetParam().heading_row);
  EXPECT_EQ(RowOf(blocks, "Firma Banco"), GetParam().heading_row + 21);
}

const Blocks kTransferLines = {
    {2, 35, "Destino de pago: Transferencia electrónica", 7},
    {2, 38, "Banco: Banco Ostrel", 7},
    {2, 41, "Producto: Crédito hipotecario", 7},
    {2, 44, "Numero de cuenta: 00-123-45678-09", 7},
};
const Blocks kCashLine = {{2, 35, "Destino de pago: Pago por caja", 7}};
const Blocks kUndefinedLine = {{2, 35, "Destino de pago: No definido", 7}};

INSTANTIATE_TEST_SUITE_P(
    Destinations, Destination,
    testing::Values(DestinationCase{"Missing", "", {}, 38}, DestinationCase{"Zero", "0", {}, 38},
                    DestinationCase{"Unreadable", R"("caja")", {}, 38},
                    DestinationCase{"Transfer", "1", kTransferLines, 50},
                    DestinationCase{"TransferAsText", R"("1")", kTransferLines, 50},
                    DestinationCase{"Cash", "2", kCashLine, 41},
                    DestinationCase{"RoundsToCash", "1.6", kCashLine, 41},
                    DestinationCase{"Product",
                                    "3",
                                    {
                                        {2, 35, "Destino de pago: Pago producto", 7},
                                        {2, 38, "Producto: Crédito hipotecario", 7},
                                        {2, 41, "Operación de deuda: 820077310", 7},
                                        {2, 44, "Monto de deuda: UF 1.250,50", 7},
                                    },
                                    50},
                    DestinationCase{"Undefined", "7", kUndefinedLine, 41},
                    DestinationCase{"Negative", "-1", kUndefinedLine, 41}),
    [](const testing::TestParamInfo<DestinationCase>& info) { return info.param.name; });

json::Value Item(int n) {
  json::Value item = json::Value::object();
  item["fechaIngreso"] = "2024-03-05";
  item["operacion"] = std::to_string(710045800 + n);
  item["descripcionOrigen"] = "Crédito de consumo";
  item["monto"] = 1000 * n;
  item["descripcionSucursal"] = "Providencia";
  item["descripcionUsuario"] = "R. Pizarro";
  item["motivo"] = "Pago en exceso";
  return item;
}

TEST(SolicitudPagoBlocks, PrintsEighteenRowsAndCountsThemAll) {
  json::Value data = TransferRequest();
  json::Value items = json::Value::array();
  for (int n = 1; n <= 20; ++n) items.push_back(Item(n));
  data["printData"]["pagos"] = items;
  const Blocks blocks = SolicitudPagoBlocks(data, FixedConfig());

  ASSERT_EQ(blocks.size(), 8u + 4 + 8 + 7 * 18 + 6 + 1);
  const Blocks first_row = BlocksOnRow(blocks, 56);
  const Blocks expected_first = {
      {2, 56, "05/03/2024", 7},      {16, 56, "710045801", 7},   {30, 56, "Crédito de consumo", 7},
      {52, 56, "$ 1.000", 7},        {66, 56, "Providencia", 7}, {82, 56, "R. Pizarro", 7},
      {98, 56, "Pago en exceso", 7},
  };
  EXPECT_EQ(first_row, expected_first);
  EXPECT_EQ(TextAt(blocks, 16, 107), "710045818");
  EXPECT_EQ(RowOf(blocks, "710045819"), -1);

  const Blocks closing = BlocksFrom(blocks, "Total registros:");
  const Blocks expected_closing = {
      {2, 113, "Total registros: 20", 7},
      {40, 113, "Total a pagar: $ 287.450", 7},
      {40, 122, kRule, 7},
      {40, 125, "Firma Banco", 7},
      {70, 122, kRule, 7},
      {70, 125, "Firma Cliente", 7},
      {2, 134, "Documento válido sólo con firma y timbre del banco.", 7},
  };
  EXPECT_EQ(closing, expected_closing);
}

TEST(SolicitudPagoBlocks, SkipsItemsThatAreNotObjectsButCountsThem) {
  json::Value data = Data(R"({"printData": {"simboloMoneda": "$"}})");
  data["printData"]["pagos"] = json::Value::array({5, Item(1)});
  const Blocks blocks = SolicitudPagoBlocks(data, FixedConfig());
  ASSERT_EQ(blocks.size(), 8u + 8 + 7 + 6);
  EXPECT_EQ(TextAt(blocks, 2, 44), "05/03/2024");
  EXPECT_EQ(TextAt(blocks, 2, 50), "Total registros: 2");
}

TEST(SolicitudPagoBlocks, ItemsFallBackToTheDocumentCurrencyAndDecimals) {
  json::Value data = Data(R"({"printData": {"simboloMoneda": "UF", "decimal": 2, "pagos": [
    {"monto": 21.15},
    {"monto": 3500, "simboloMoneda": "$", "decimal": 0},
    {"monto": 99.5, "simboloMoneda": " ", "decimal": "1"}
  ]}})");
  const Blocks blocks = SolicitudPagoBlocks(data, FixedConfig());
  // The amount column of the three item rows.
  EXPECT_EQ(TextAt(blocks, 52, 44), "UF 21,15");
  EXPECT_EQ(TextAt(blocks, 52, 47), "$ 3.500");
  EXPECT_EQ(TextAt(blocks, 52, 50), "UF 99,5");

  data["printData"]["decimal"] = 0;
  data["printData"]["pagos"] = Data(R"([{"monto": 21.15, "decimal": 2}, {"monto": 21.15}])");
  const Blocks whole = SolicitudPagoBlocks(data, FixedConfig());
  EXPECT_EQ(TextAt(whole, 52, 44), "UF 21,15");
  EXPECT_EQ(TextAt(whole, 52, 47), "UF 21");
}

// One member of "printData" and the text of the header line it fills (on the
// left edge of the page, at `row`).
struct HeaderCase {
  const char* name;
  const char* print_data;
  int64_t row;
  const char* expected;
};

class Header : public testing::TestWithParam<HeaderCase> {};

TEST_P(Header, FillsItsBlock) {
  json::Value data = json::Value::object();
  data["printData"] = Data(GetParam().print_data);
  const Blocks blocks = SolicitudPagoBlocks(data, FixedConfig());
  EXPECT_EQ(TextAt(blocks, 2, GetParam().row), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Members, Header,
    testing::Values(
        HeaderCase{"FolioAsNumber", R"({"folioInfo": [{"folio": 90412}]})", 11, "N° folio: 90412"},
        HeaderCase{"FolioInfoObject", R"({"folioInfo": {"folio": "EX-1"}})", 11, "N° folio: "},
        HeaderCase{"FolioInfoEmpty", R"({"folioInfo": []})", 14, "Ejecutivo: "},
        HeaderCase{"FolioInfoFirstNotObject", R"({"folioInfo": ["EX-1", {"folio": "EX-2"}]})", 11,
                   "N° folio: "},
        HeaderCase{"ExecutiveTrimmed",
                   R"({"folioInfo": [{"descripcionUsuario": " Rodrigo Pizarro "}]})", 14,
                   "Ejecutivo: Rodrigo Pizarro"},
        HeaderCase{"RutWithoutCheckDigit", R"({"userInfo": {"rutx": "12345678", "dvx": ""}})", 23,
                   "Rut cliente: "},
        HeaderCase{"RutCheckDigitUpperCased", R"({"userInfo": {"rutx": "7.654.321", "dvx": "k"}})",
                   23, "Rut cliente: 7.654.321-K"},
        // Sent as a number, a RUT keeps its digits rather than its exponent-form text.
        HeaderCase{"RutAsNumber", R"({"userInfo": {"rutx": 12345678, "dvx": 5}})", 23,
                   "Rut cliente: 12.345.678-5"},
        HeaderCase{"NameMissingMiddle",
                   R"({"userInfo": {"nombres": "Ana", "apellidoMaterno": "Muñoz"}})", 26,
                   "Nombre cliente: Ana  Muñoz"},
        HeaderCase{"NameNullFirst",
                   R"({"userInfo": {"nombres": null, "apellidoPaterno": "González",
                                    "apellidoMaterno": "Muñoz"}})",
                   26, "Nombre cliente: González Muñoz"},
        HeaderCase{"UserInfoNotObject", R"({"userInfo": "Ana González"})", 26, "Nombre cliente: "}),
    [](const testing::TestParamInfo<HeaderCase>& info) { return info.param.name; });

TEST(SolicitudPagoBlocks, FooterIsAnyTopLevelTextThatIsNotBlank) {
  const Blocks with_number = SolicitudPagoBlocks(Data(R"({"footerText": 5})"), FixedConfig());
  EXPECT_EQ(with_number.back(), (Block{2, 68, "5", 7}));
  EXPECT_EQ(SolicitudPagoBlocks(Data(R"({"footerText": "   "})"), FixedConfig()).size(), 22u);
  EXPECT_EQ(
      SolicitudPagoBlocks(Data(R"({"printData": {"footerText": "x"}})"), FixedConfig()).size(),
      22u);
}

}  // namespace
}  // namespace excedente
