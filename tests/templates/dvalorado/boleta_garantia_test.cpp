#include "templates/dvalorado/boleta_garantia.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "templates/testing/block_lookup.hpp"
#include "templates/testing/grid_testing.hpp"

namespace dvalorado {
namespace {

using grid_testing::BlockOnRow;
using grid_testing::BlocksFrom;
using grid_testing::Data;
using grid_testing::FixedConfig;
using templates::Block;
using templates::Blocks;

// Every block of the receipt starts a row of its own; these are the rows of the
// centred texts: the two receipt titles and the form's payable line.
constexpr int64_t kTitleRows[] = {15, 87};
constexpr int64_t kPayableRow = 156;

// The amount and reference groups, the last blocks of the receipt.
Blocks WrappedGroups(const Blocks& blocks) { return BlocksFrom(blocks, "Monto:"); }

TEST(GetDescripcionTipoEntrega, NamesTheTwoDeliveryTypes) {
  EXPECT_EQ(GetDescripcionTipoEntrega(1), "LA VISTA");
  EXPECT_EQ(GetDescripcionTipoEntrega(2), "PLAZO (AVISO PREVIO 30 DIAS)");
  for (int64_t other : {0, 3, -1, 12}) EXPECT_EQ(GetDescripcionTipoEntrega(other), "") << other;
}

TEST(BoletaGarantiaBlocks, EmptyDataPlacesEveryFixedBlockAndOneLinePerGroup) {
  const Blocks expected = {
      {104, 3, "", 10},
      {54, 15, "COMPROBANTE DE EMISION", 10},
      {10, 20, "Tipo Documento: BOLETA DE GARANTIA PAGADERA A ", 8},
      {10, 27, "Numero de operación: ", 8},
      {10, 33, "Fecha de emisión: , ", 8},
      {10, 40, "Tomador:  Rut N° ", 8},
      {10, 46, "Beneficiario:  Rut N° ", 8},
      {104, 77, "", 10},
      {54, 87, "COMPROBANTE DE EMISION", 10},
      {10, 92, "Tipo Documento: BOLETA DE GARANTIA PAGADERA A ", 8},
      {10, 99, "Numero de operación: ", 8},
      {10, 105, "Fecha de emisión: , ", 8},
      {10, 111, "Tomador:  Rut N° ", 8},
      {10, 117, "Beneficiario:  Rut N° ", 8},
      {67, 156, "PAGADERA A ", 10},
      {95, 152, ", ", 8},
      {100, 160, "Sucursal: ", 7},
      {56, 167, "", 7},
      {42, 170, "", 7},
      {33, 173, "", 7},
      {45, 199, "", 7},
      {44, 202, "", 7},
      {51, 206, "", 7},
      {30, 212, "", 7},
      {10, 52, "Monto:", 8},
      {10, 123, "Monto:", 8},
      {38, 176, "", 7},
      {10, 58, "Referencia: ", 8},
      {10, 129, "Referencia: ", 8},
      {45, 181, "", 7},
  };
  EXPECT_EQ(BoletaGarantiaBlocks(Data("{}"), FixedConfig()), expected);
}

constexpr const char* kGuarantee = R"({
  "folio": "000123", "tipoEntrega": 1, "numeroDeOperacion": 4567,
  "ciudad": "SANTIAGO", "fechaEmision": "2024-03-05", "fechaVencimiento": "2024-09-05",
  "razonSocialTomador": "Servicios Dos", "rutTomador": 7654321, "dvTomador": "k",
  "razonSocialBeneficiario": "Comercial Uno", "rutBeneficiario": 12345678, "dvBeneficiario": 5,
  "simboloMoneda": "$", "monto": 1500000, "observacion": "Garantiza fiel cumplimiento"
})";

TEST(BoletaGarantiaBlocks, ComposesTheReceiptsAndTheForm) {
  const std::string document_line = "Tipo Documento: BOLETA DE GARANTIA PAGADERA A LA VISTA";
  const std::string operation_line = "Numero de operación: 4567";
  const std::string issue_line = "Fecha de emisión: SANTIAGO, 5 de MARZO de 2024";
  const std::string taker_line = "Tomador: Servicios Dos Rut N° 7.654.321-K";
  const std::string payee_line = "Beneficiario: Comercial Uno Rut N° 12.345.678-5";
  const std::string amount_line = "$ 1.500.000 (un millón quinientos mil PESOS CHILENOS)";
  const Blocks expected = {
      {104, 3, "000123", 10},
      {54, 15, "COMPROBANTE DE EMISION", 10},
      {10, 20, document_line, 8},
      {10, 27, operation_line, 8},
      {10, 33, issue_line, 8},
      {10, 40, taker_line, 8},
      {10, 46, payee_line, 8},
      {104, 77, "000123", 10},
      {54, 87, "COMPROBANTE DE EMISION", 10},
      {10, 92, document_line, 8},
      {10, 99, operation_line, 8},
      {10, 105, issue_line, 8},
      {10, 111, taker_line, 8},
      {10, 117, payee_line, 8},
      {63, 156, "PAGADERA A LA VISTA", 10},
      {95, 152, "SANTIAGO, 5 de MARZO de 2024", 8},
      {100, 160, "Sucursal: ", 7},
      {56, 167, "Servicios Dos", 7},
      {42, 170, "Comercial Uno", 7},
      {33, 173, "12.345.678-5", 7},
      {45, 199, "Servicios Dos", 7},
      {44, 202, "7.654.321-K", 7},
      {51, 206, "5 de SEPTIEMBRE de 2024", 7},
      {30, 212, "4567", 7},
      {10, 52, "Monto: " + amount_line, 8},
      {10, 123, "Monto: " + amount_line, 8},
      {38, 176, amount_line, 7},
      {10, 58, "Referencia: Garantiza fiel cumplimiento", 8},
      {10, 129, "Referencia: Garantiza fiel cumplimiento", 8},
      {45, 181, "Garantiza fiel cumplimiento", 7},
  };
  EXPECT_EQ(BoletaGarantiaBlocks(Data(kGuarantee), FixedConfig()), expected);
}

// One member changed on top of the guarantee above, and the block it changes
// (the one on the expected block's row).
struct MemberCase {
  const char* name;
  const char* member_json;  // "name": value, merged into kGuarantee
  Block expected;
};

class BoletaMember : public testing::TestWithParam<MemberCase> {};

TEST_P(BoletaMember, ChangesItsBlock) {
  json::Value data = Data(kGuarantee);
  data.update(Data(std::string("{") + GetParam().member_json + "}"));
  const Blocks blocks = BoletaGarantiaBlocks(data, FixedConfig());
  EXPECT_EQ(BlockOnRow(blocks, GetParam().expected.y), GetParam().expected);
}

const std::string kPlazo =
    "Tipo Documento: BOLETA DE GARANTIA PAGADERA A PLAZO (AVISO PREVIO 30 DIAS)";
const std::string kNoDelivery = "Tipo Documento: BOLETA DE GARANTIA PAGADERA A ";

INSTANTIATE_TEST_SUITE_P(
    Members, BoletaMember,
    testing::Values(
        MemberCase{"TipoEntregaTwo", R"("tipoEntrega": 2)", {10, 20, kPlazo, 8}},
        MemberCase{"TipoEntregaTwoCentred",
                   R"("tipoEntrega": 2)",

                   {53, 156, "PAGADERA A PLAZO (AVISO PREVIO 30 DIAS)", 10}},
        MemberCase{"TipoEntregaAsText", R"("tipoEntrega": "2")", {10, 20, kPlazo, 8}},
        MemberCase{"TipoEntregaWithPoint", R"("tipoEntrega": "1.0")", {10, 20, kNoDelivery, 8}},
        MemberCase{"TipoEntregaUnknown",
                   R"("tipoEntrega": 3)",

                   {67, 156, "PAGADERA A ", 10}},
        MemberCase{"DecimalNumber",
                   R"("decimal": 2)",

                   {38, 176, "$ 1.500.000,00 (un millón quinientos mil PESOS CHILENOS)", 7}},
        MemberCase{"DecimalText",
                   R"("decimal": "2")",
                   {38, 176, "$ 1.500.000,00 (un millón quinientos mil PESOS CHILENOS)", 7}},
        MemberCase{"DecimalWithPoint",
                   R"("decimal": "2.0")",
                   {38, 176, "$ 1.500.000 (un millón quinientos mil PESOS CHILENOS)", 7}},
        MemberCase{"DecimalWithBlank",
                   R"("decimal": " 2")",
                   {38, 176, "$ 1.500.000 (un millón quinientos mil PESOS CHILENOS)", 7}},
        // The words given replace the computed ones, whatever the currency says.
        MemberCase{"MontoTexto",
                   R"("montoTexto": "un millón y medio de pesos", "moneda": 13)",

                   {38, 176, "$ 1.500.000 (un millón y medio de pesos)", 7}},
        MemberCase{"CurrencyFromMembers",
                   R"("simboloMoneda": "UF", "moneda": 999, "paridad": 998)",

                   {38, 176, "UF 1.500.000 (un millón quinientos mil UNIDADES DE FOMENTO)", 7}},
        MemberCase{"UnreadableAmount", R"("monto": "a convenir")", {10, 52, "Monto:", 8}},
        MemberCase{"UnreadableAmountForm", R"("monto": null)", {38, 176, "", 7}},
        MemberCase{"NullFolio", R"("folio": null)", {104, 3, "", 10}},
        MemberCase{"NullReference", R"("observacion": null)", {10, 58, "Referencia: ", 8}},
        MemberCase{"MissingRuts",
                   R"("rutTomador": null, "dvTomador": null)",
                   {10, 40, "Tomador: Servicios Dos Rut N° ", 8}},
        MemberCase{
            "UnreadableDate", R"("fechaVencimiento": "31-02-2024")", {51, 206, "31-02-2024", 7}}),
    [](const testing::TestParamInfo<MemberCase>& info) { return info.param.name; });

constexpr const char* kLongReference =
    "Para garantizar el fiel cumplimiento del contrato de reparación de veredas de la calle "
    "Irarrázaval, licitación pública 2024-118, incluidas las multas, reajustes e intereses que "
    "correspondan según las bases administrativas";

TEST(BoletaGarantiaBlocks, WrapsTheReferenceWithTheLabelOnItsFirstLineOnly) {
  json::Value data = Data(kGuarantee);
  data["observacion"] = kLongReference;
  const std::string amount_line = "$ 1.500.000 (un millón quinientos mil PESOS CHILENOS)";
  const std::string receipt[] = {
      "Referencia: Para garantizar el fiel cumplimiento del contrato de reparación de veredas de "
      "la "
      "calle Irarrázaval,",
      "licitación pública 2024-118, incluidas las multas, reajustes e intereses que correspondan "
      "según las",
      "bases administrativas",
  };
  const Blocks expected = {
      {10, 52, "Monto: " + amount_line, 8},
      {10, 123, "Monto: " + amount_line, 8},
      {38, 176, amount_line, 7},
      {10, 58, receipt[0], 8},
      {10, 60, receipt[1], 8},
      {10, 62, receipt[2], 8},
      {10, 129, receipt[0], 8},
      {10, 131, receipt[1], 8},
      {10, 133, receipt[2], 8},
      {45, 181, "Para garantizar el fiel cumplimiento del contrato de reparación de veredas de la",
       7},
      {45, 183, "calle Irarrázaval, licitación pública 2024-118, incluidas las multas, reajustes e",
       7},
      {45, 185, "intereses que correspondan según las bases administrativas", 7},
  };
  EXPECT_EQ(WrappedGroups(BoletaGarantiaBlocks(data, FixedConfig())), expected);
}

// How the margins move the fixed blocks is the grid documents' margins table.
TEST(BoletaGarantiaBlocks, MarginsMoveTheGroupsAndNarrowTheWrapping) {
  json::Value data = Data(kGuarantee);
  data["observacion"] = kLongReference;
  printer::PrinterConfig config = FixedConfig();
  config.margin_left = 4;
  config.margin_top = 3;
  const Blocks shifted = BoletaGarantiaBlocks(data, config);

  // The reference wraps at 96 columns in the receipts and 81 in the form.
  const std::string amount_line = "$ 1.500.000 (un millón quinientos mil PESOS CHILENOS)";
  const Blocks expected_groups = {
      {14, 55, "Monto: " + amount_line, 8},
      {14, 126, "Monto: " + amount_line, 8},
      {42, 179, amount_line, 7},
      {14, 61,
       "Referencia: Para garantizar el fiel cumplimiento del contrato de reparación de veredas de "
       "la calle",
       8},
      {14, 63,
       "Irarrázaval, licitación pública 2024-118, incluidas las multas, reajustes e intereses que",
       8},
      {14, 65, "correspondan según las bases administrativas", 8},
      {14, 132,
       "Referencia: Para garantizar el fiel cumplimiento del contrato de reparación de veredas de "
       "la calle",
       8},
      {14, 134,
       "Irarrázaval, licitación pública 2024-118, incluidas las multas, reajustes e intereses que",
       8},
      {14, 136, "correspondan según las bases administrativas", 8},
      {49, 184, "Para garantizar el fiel cumplimiento del contrato de reparación de veredas de la",
       7},
      {49, 186, "calle Irarrázaval, licitación pública 2024-118, incluidas las multas, reajustes e",
       7},
      {49, 188, "intereses que correspondan según las bases administrativas", 7},
  };
  EXPECT_EQ(WrappedGroups(shifted), expected_groups);
}

// The receipt title and the payable line are centred in the room the margins leave.
struct CentringCase {
  int64_t grid_cols, left, right;
  int tipo_entrega;
  int64_t title_column, payable_column;
};

class BoletaCentring : public testing::TestWithParam<CentringCase> {};

TEST_P(BoletaCentring, PlacesTheCentredColumns) {
  const CentringCase& c = GetParam();
  json::Value data = Data(kGuarantee);
  data["tipoEntrega"] = c.tipo_entrega;
  printer::PrinterConfig config = FixedConfig();
  config.grid_cols = c.grid_cols;
  config.margin_left = c.left;
  config.margin_right = c.right;
  const Blocks blocks = BoletaGarantiaBlocks(data, config);
  for (int64_t row : kTitleRows) EXPECT_EQ(BlockOnRow(blocks, row).x, c.title_column) << row;
  EXPECT_EQ(BlockOnRow(blocks, kPayableRow).x, c.payable_column);
}

INSTANTIATE_TEST_SUITE_P(Margins, BoletaCentring,
                         testing::Values(CentringCase{130, 0, 0, 1, 54, 63},
                                         CentringCase{130, 0, 0, 2, 54, 53},
                                         CentringCase{130, 0, 0, 0, 54, 67},
                                         CentringCase{0, 0, 0, 1, 54, 63},  // 0 columns: 130
                                         CentringCase{130, 4, 0, 1, 56, 65},
                                         CentringCase{130, 0, 10, 1, 49, 58},
                                         CentringCase{130, -20, 0, 1, 44, 55},
                                         // No room: both start where their room starts.
                                         CentringCase{130, 0, 120, 1, 0, 16}));

TEST(BoletaGarantiaBlocks, NoRoomWrapsOneCharacterPerLine) {
  json::Value data = Data(R"({"observacion": "Aval"})");
  printer::PrinterConfig config = FixedConfig();
  config.margin_right = 120;  // 10 usable columns: every width is below 1
  const Blocks blocks = BoletaGarantiaBlocks(data, config);
  // The form's reference, one line every other row from 181, and nothing after it.
  const Blocks expected = {
      {45, 181, "A", 7}, {45, 183, "v", 7}, {45, 185, "a", 7}, {45, 187, "l", 7}};
  for (const Block& line : expected) EXPECT_EQ(BlockOnRow(blocks, line.y), line);
  EXPECT_EQ(BlockOnRow(blocks, 189).text, grid_testing::kNoBlock);
}

}  // namespace
}  // namespace dvalorado
