#include "templates/common/currency.hpp"

#include <gtest/gtest.h>

#include "test_values.hpp"

namespace common {
namespace {

using testing::Data;

TEST(ResolveCurrencyCodeTest, Table) {
  struct Case {
    const char* members;
    const char* want;
  };
  const Case cases[] = {
      {R"({"moneda": 999, "paridad": 998})", "UF"},
      {R"({"moneda": 999, "paridad": 1})", "CLP"},
      {R"({"moneda": 999})", "CLP"},
      {R"({"moneda": 999, "paridad": 0})", "CLP"},
      {R"({"moneda": "13"})", "USD"},
      {R"({"codigoMoneda": "usd"})", "USD"},
      {R"({"tipoMoneda": "Peso chileno"})", "CLP"},
      {R"({"descMoneda": "Dólar americano"})", "USD"},
      {R"({"simboloMoneda": "U.F."})", "UF"},
      {R"({"simboloMoneda": "US$"})", "USD"},
      {R"({"simboloMoneda": "$"})", "CLP"},
      {R"({})", "CLP"},
      // The number decides before any name.
      {R"({"moneda": 999, "paridad": 998, "currency": "USD"})", "UF"},
      {R"({"moneda": 999, "currency": "USD"})", "CLP"},
      {R"({"moneda": 999.9, "paridad": 998})", "UF"},
      {R"({"moneda": 13.7})", "USD"},
      {R"({"moneda": "1.3"})", "USD"},  // "." separates thousands: 13
      {R"({"moneda": 1, "currency": "usd"})", "USD"},
      // Names that say nothing are passed over.
      {R"({"currency": "EUR", "codigoMoneda": "usd"})", "USD"},
      {R"({"currency": "  ", "codMoneda": "UF"})", "UF"},
      {R"({"descMoneda": "UNIDAD DE FOMENTO", "simboloMoneda": "UF"})", "UF"},
      {R"({"descMoneda": "UNIDAD DE FOMENTO"})", "CLP"},
      {R"({"currency": null, "tipoMoneda": "dólar"})", "USD"},
      {R"({"currency": "UF", "codigoMoneda": "CLP"})", "UF"},
      {R"({"currency": "USD/CLP"})", "CLP"},
      {R"({"descMoneda": "PESOS CHILENOS"})", "CLP"},
      {R"({"simboloMoneda": "u f"})", "UF"},
      {R"({"simboloMoneda": "usd"})", "USD"},
      {R"({"simboloMoneda": null})", "CLP"},
  };
  for (const Case& c : cases) EXPECT_EQ(ResolveCurrencyCode(Data(c.members)), c.want) << c.members;
}

TEST(ResolveCurrencyCodeTest, NotAnObjectIsPesos) {
  EXPECT_EQ(ResolveCurrencyCode(Absent()), "CLP");
  EXPECT_EQ(ResolveCurrencyCode(Data(R"(["UF"])")), "CLP");
  EXPECT_EQ(ResolveCurrencyCode(Data(R"("UF")")), "CLP");
}

}  // namespace
}  // namespace common
