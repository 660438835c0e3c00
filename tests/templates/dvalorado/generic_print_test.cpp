#include "templates/dvalorado/generic_print.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "templates/testing/block_lookup.hpp"
#include "templates/testing/grid_testing.hpp"

namespace dvalorado {
namespace {

using grid_testing::Data;
using grid_testing::FixedConfig;
using grid_testing::kNoBlock;
using grid_testing::TextAt;
using templates::Block;
using templates::Blocks;

constexpr const char* kNested = R"({
  "documentType": "DOCUMENTO DE PRUEBA",
  "printData": {
    "serie": "A-1", "fechaEmision": "2024-03-05", "razonSocial": "Comercial Uno",
    "simboloMoneda": "$", "monto": 1500000, "razonSocialTomador": "Servicios Dos",
    "observacion": "Pago factura 15", "rutBeneficiario": 12345678, "dvBeneficiario": 5,
    "rutTomador": "7654321", "dvTomador": "k"
  },
  "ejecutivoConectado": {"sucursal": "Centro"}
})";

constexpr const char* kFlat = R"({
  "documentType": "DOCUMENTO DE PRUEBA", "sucursal": "Centro",
  "serie": "A-1", "fechaEmision": "2024-03-05", "razonSocial": "Comercial Uno",
  "simboloMoneda": "$", "monto": 1500000, "razonSocialTomador": "Servicios Dos",
  "observacion": "Pago factura 15", "rutBeneficiario": 12345678, "dvBeneficiario": 5,
  "rutTomador": "7654321", "dvTomador": "k"
})";

const Blocks kExpected = {
    {0, 2, "DOCUMENTO DE PRUEBA", 9},
    {2, 8, "Serie: A-1", 7},
    {44, 8, "Banco Ostrel", 7},
    {92, 8, "$ 1.500.000", 7},
    {2, 12, "Sucursal: Centro", 7},
    {44, 12, "Fecha 05/03/2024", 7},
    {2, 16, "El Banco Ostrel pagará a:", 7},
    {44, 16, "Comercial Uno", 7},
    {92, 16, "12.345.678-5", 7},
    {2, 20, "La Cantidad de:", 7},
    {44, 20, "$ 1.500.000 (un millón quinientos mil PESOS CHILENOS)", 7},
    {2, 24, "Solicitada por:", 7},
    {44, 24, "Servicios Dos", 7},
    {92, 24, "7.654.321-K", 7},
    {2, 28, "Para responder a:", 7},
    {44, 28, "Pago factura 15", 7},
};

TEST(GenericPrintBlocks, LaysOutTheNestedShape) {
  EXPECT_EQ(GenericPrintBlocks(Data(kNested), FixedConfig()), kExpected);
}

TEST(GenericPrintBlocks, ReadsTheSameFieldsAtTheTopLevel) {
  EXPECT_EQ(GenericPrintBlocks(Data(kFlat), FixedConfig()), kExpected);
}

TEST(GenericPrintBlocks, EmptyDataKeepsLabelsAndDashes) {
  const Blocks expected = {
      {2, 8, "Serie: ", 7},
      {44, 8, "Banco Ostrel", 7},
      {2, 12, "Sucursal: ", 7},
      {44, 12, "Fecha ", 7},
      {2, 16, "El Banco Ostrel pagará a:", 7},
      {92, 16, "-", 7},
      {2, 20, "La Cantidad de:", 7},
      {2, 24, "Solicitada por:", 7},
      {44, 24, "-", 7},
      {92, 24, "-", 7},
      {2, 28, "Para responder a:", 7},
  };
  EXPECT_EQ(GenericPrintBlocks(Data("{}"), FixedConfig()), expected);
}

// Members merged over the nested example ("printData" merged member by member),
// and the text expected at one cell.
struct FieldCase {
  const char* name;
  const char* top_level;   // merged into the top level
  const char* print_data;  // merged into "printData"
  int64_t x, y;
  const char* expected;
};

class GenericField : public testing::TestWithParam<FieldCase> {};

TEST_P(GenericField, PrintsTheCell) {
  const FieldCase& c = GetParam();
  json::Value data = Data(kNested);
  data.update(Data(c.top_level));
  data["printData"].update(Data(c.print_data));
  EXPECT_EQ(TextAt(GenericPrintBlocks(data, FixedConfig()), c.x, c.y), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, GenericField,
    testing::Values(
        FieldCase{"BlankTypeFallsBackToSnakeCase", R"({"documentType": "  ",
                   "document_type": "VALE VISTA"})",
                  "{}", 0, 2, "VALE VISTA"},
        FieldCase{"TypeInsidePrintData", R"({"documentType": null})",
                  R"({"documentType": "CHEQUE"})", 0, 2, "CHEQUE"},
        FieldCase{"TopLevelTypeWins", "{}", R"({"documentType": "CHEQUE"})", 0, 2,
                  "DOCUMENTO DE PRUEBA"},
        FieldCase{"NestedFieldWins", R"({"serie": "Z-9"})", "{}", 2, 8, "Serie: A-1"},
        FieldCase{"TopLevelFieldFillsTheGap", R"({"serie": "Z-9"})", R"({"serie": " "})", 2, 8,
                  "Serie: Z-9"},
        // A zero decimals count inside counts as not given.
        FieldCase{"DecimalsFromTopWhenNestedIsZero", R"({"decimal": 2})", R"({"decimal": 0})", 92,
                  8, "$ 1.500.000,00"},
        FieldCase{"NestedDecimalsWin", R"({"decimal": 2})", R"({"decimal": "1"})", 92, 8,
                  "$ 1.500.000,0"},
        FieldCase{"UfAmount", "{}", R"({"monto": 1234.5, "simboloMoneda": "UF", "decimal": 2})", 44,
                  20, "UF 1.234,50 (mil doscientos treinta y cuatro UNIDADES DE FOMENTO)"},
        FieldCase{"UfAmountFigures", "{}",
                  R"({"monto": 1234.5, "simboloMoneda": "UF", "decimal": 2})", 92, 8,
                  "UF 1.234,50"},
        // Only "printData" says what the currency is when it is an object.
        FieldCase{"CurrencyOnlyFromPrintData", R"({"moneda": 13, "currency": "USD"})", "{}", 44, 20,
                  "$ 1.500.000 (un millón quinientos mil PESOS CHILENOS)"},
        FieldCase{"CurrencyFromPrintDataMembers", "{}", R"({"codigoMoneda": "usd"})", 44, 20,
                  "$ 1.500.000 (un millón quinientos mil DÓLARES AMERICANOS)"},
        FieldCase{"NoAmountNoFigures", "{}", R"({"monto": null})", 92, 8, kNoBlock},
        FieldCase{"NoAmountNoWords", "{}", R"({"monto": "a convenir"})", 44, 20, kNoBlock},
        FieldCase{"ZeroRutIsADash", "{}", R"({"rutBeneficiario": 0, "dvBeneficiario": null})", 92,
                  16, "-"},
        FieldCase{"ZeroRutWithCheckDigit", "{}", R"({"rutBeneficiario": 0, "dvBeneficiario": "k"})",
                  92, 16, "0-K"},
        FieldCase{"RequesterRutFromTopLevel", R"({"rutTomador": "15.482.907"})",
                  R"({"rutTomador": null})", 92, 24, "15.482.907-K"},
        FieldCase{"BlankRequesterIsADash", "{}", R"({"razonSocialTomador": "   "})", 44, 24, "-"},
        FieldCase{"BlankReferenceLeavesNoBlock", "{}", R"({"observacion": "   "})", 44, 28,
                  kNoBlock},
        FieldCase{"UnreadableDateAsSent", "{}", R"({"fechaEmision": "5/3/2024"})", 44, 12,
                  "Fecha 5/3/2024"},
        FieldCase{"EightDigitDate", "{}", R"({"fechaEmision": "05032024"})", 44, 12,
                  "Fecha 05/03/2024"}),
    [](const testing::TestParamInfo<FieldCase>& info) { return info.param.name; });

TEST(GenericPrintBlocks, WithoutTitleTheSeriesLabelComesFirst) {
  json::Value data = Data(kNested);
  data.erase("documentType");
  const Blocks blocks = GenericPrintBlocks(data, FixedConfig());
  ASSERT_FALSE(blocks.empty());
  EXPECT_EQ(blocks.front(), (Block{2, 8, "Serie: A-1", 7}));
  EXPECT_EQ(blocks.size(), kExpected.size() - 1);
}

// "printData" that is not an object is passed over: the fields and the currency
// come from the top level.
TEST(GenericPrintBlocks, PrintDataNotAnObjectReadsTheTopLevel) {
  for (const char* print_data : {R"("A-1")", R"(["A-1"])"}) {
    json::Value data = Data(kFlat);
    data["printData"] = Data(print_data);
    data["simboloMoneda"] = "US$";
    data["monto"] = 2500;
    const Blocks blocks = GenericPrintBlocks(data, FixedConfig());
    EXPECT_EQ(TextAt(blocks, 44, 20), "US$ 2.500 (dos mil quinientos DÓLARES AMERICANOS)")
        << print_data;
    EXPECT_EQ(TextAt(blocks, 2, 8), "Serie: A-1") << print_data;
  }
}

}  // namespace
}  // namespace dvalorado
