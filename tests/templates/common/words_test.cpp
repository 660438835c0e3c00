#include "templates/common/words.hpp"

#include <gtest/gtest.h>

#include "test_values.hpp"

namespace common {
namespace {

using detail::Centenas;
using detail::Decenas;
using detail::DecenasY;
using detail::Miles;
using detail::Millones;
using detail::Seccion;
using detail::Unidades;
using testing::Null;
using testing::Num;
using testing::Show;
using testing::Text;

TEST(WordTablesTest, UnitsTensAndHundreds) {
  struct Row {
    int64_t n;
    const char* unit;
    const char* tens;      // decenas(10 * n)
    const char* hundreds;  // centenas(100 * n)
  };
  const Row rows[] = {
      {1, "un", "diez", "cien"},
      {2, "dos", "veinte", "doscientos"},
      {3, "tres", "treinta", "trescientos"},
      {4, "cuatro", "cuarenta", "cuatrocientos"},
      {5, "cinco", "cincuenta", "quinientos"},
      {6, "seis", "sesenta", "seiscientos"},
      {7, "siete", "setenta", "setecientos"},
      {8, "ocho", "ochenta", "ochocientos"},
      {9, "nueve", "noventa", "novecientos"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(Unidades(r.n), r.unit) << r.n;
    EXPECT_EQ(Decenas(10 * r.n), r.tens) << r.n;
    EXPECT_EQ(Centenas(100 * r.n), r.hundreds) << r.n;
  }
  for (int64_t n : {0, 10, -1, 100}) EXPECT_EQ(Unidades(n), "") << n;
}

TEST(DecenasTest, Table) {
  struct Case {
    int64_t n;
    const char* want;
  };
  const Case cases[] = {
      {0, ""},
      {5, "cinco"},
      {11, "once"},
      {12, "doce"},
      {13, "trece"},
      {14, "catorce"},
      {15, "quince"},
      {16, "dieciseis"},
      {17, "diecisiete"},
      {18, "dieciocho"},
      {19, "diecinueve"},
      {21, "veintiun"},
      {22, "veintidos"},
      {23, "veintitres"},
      {29, "veintinueve"},
      {31, "treinta y un"},
      {45, "cuarenta y cinco"},
      {99, "noventa y nueve"},
      {100, "Número fuera de rango"},
      {-10, "Número fuera de rango"},
      {-5, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Decenas(c.n), c.want) << c.n;
}

TEST(DecenasYTest, Table) {
  EXPECT_EQ(DecenasY("treinta", 1), "treinta y un");
  EXPECT_EQ(DecenasY("noventa", 9), "noventa y nueve");
  EXPECT_EQ(DecenasY("cuarenta", 0), "cuarenta");
  EXPECT_EQ(DecenasY("cuarenta", -3), "cuarenta");
}

TEST(CentenasTest, Table) {
  struct Case {
    int64_t n;
    const char* want;
  };
  const Case cases[] = {
      {0, ""},
      {7, "siete"},
      {100, "cien"},
      {101, "ciento un"},
      {110, "ciento diez"},
      {115, "ciento quince"},
      {116, "ciento dieciseis"},
      {120, "ciento veinte"},
      {121, "ciento veintiun"},
      {250, "doscientos cincuenta"},
      {999, "novecientos noventa y nueve"},
      {1000, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Centenas(c.n), c.want) << c.n;
}

TEST(SeccionTest, Table) {
  struct Case {
    int64_t n;
    int64_t divisor;
    const char* singular;
    const char* plural;
    const char* want;
  };
  const Case cases[] = {
      {5000, 1000, "mil", "mil", "cinco mil"},
      {1999, 1000, "mil", "mil", "mil"},
      {999, 1000, "mil", "mil", ""},
      {1000000, 1000000, "un millón", "millones", "un millón"},
      {21000000, 1000000, "un millón", "millones", "veintiun millones"},
      {2000000000, 1000000, "un millón", "millones", "dos mil millones"},
      {-5000, 1000, "mil", "mil", ""},
      {5000, 0, "mil", "mil", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Seccion(c.n, c.divisor, c.singular, c.plural), c.want) << c.n << "/" << c.divisor;
  }
}

TEST(MilesAndMillonesTest, Table) {
  EXPECT_EQ(Miles(0), "");
  EXPECT_EQ(Miles(5), "cinco");
  EXPECT_EQ(Miles(1000), "mil");
  EXPECT_EQ(Miles(1001), "mil un");
  EXPECT_EQ(Miles(999999), "novecientos noventa y nueve mil novecientos noventa y nueve");
  EXPECT_EQ(Millones(0), "");
  EXPECT_EQ(Millones(1), "un");
  EXPECT_EQ(Millones(1000000), "un millón de");
  EXPECT_EQ(Millones(1000001), "un millón un");
  EXPECT_EQ(Millones(3000000000), "tres mil millones de");
}

TEST(AmountToWordsTest, PesosTable) {
  struct Case {
    double amount;
    const char* want;
  };
  const Case cases[] = {
      {0, "cero PESOS CHILENOS"},
      {0.5, "cero PESOS CHILENOS"},
      {1, "un PESO CHILENO"},
      {1.99, "un PESO CHILENO"},
      {16, "dieciseis PESOS CHILENOS"},
      {21, "veintiun PESOS CHILENOS"},
      {31, "treinta y un PESOS CHILENOS"},
      {100, "cien PESOS CHILENOS"},
      {101, "ciento un PESOS CHILENOS"},
      {200, "doscientos PESOS CHILENOS"},
      {1000, "mil PESOS CHILENOS"},
      {1001, "mil un PESOS CHILENOS"},
      {21000, "veintiun mil PESOS CHILENOS"},
      {101000, "ciento un mil PESOS CHILENOS"},
      {200000, "doscientos mil PESOS CHILENOS"},
      {1000000, "un millón de PESOS CHILENOS"},
      {1000001, "un millón un PESOS CHILENOS"},
      {1200000, "un millón doscientos mil PESOS CHILENOS"},
      {2000000, "dos millones de PESOS CHILENOS"},
      {2500000, "dos millones quinientos mil PESOS CHILENOS"},
      {21000000, "veintiun millones de PESOS CHILENOS"},
      {200000000, "doscientos millones de PESOS CHILENOS"},
      {123456789,
       "ciento veintitres millones cuatrocientos cincuenta y seis mil setecientos ochenta y "
       "nueve PESOS CHILENOS"},
      {1000000000, "mil millones de PESOS CHILENOS"},
      {1234000000, "mil doscientos treinta y cuatro millones de PESOS CHILENOS"},
      {3000000000, "tres mil millones de PESOS CHILENOS"},
      {999999999999,
       "novecientos noventa y nueve mil novecientos noventa y nueve millones novecientos "
       "noventa y nueve mil novecientos noventa y nueve PESOS CHILENOS"},
      {110, "ciento diez PESOS CHILENOS"},
      {115, "ciento quince PESOS CHILENOS"},
      {116, "ciento dieciseis PESOS CHILENOS"},
      {120, "ciento veinte PESOS CHILENOS"},
      {121, "ciento veintiun PESOS CHILENOS"},
      // Negative whole parts: no words below ten, the out-of-range text above.
      {-5, "PESOS CHILENOS"},
      {-0.5, "PESOS CHILENOS"},
      {-15, "Número fuera de rango PESOS CHILENOS"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AmountToWords(Num(c.amount), "CLP"), c.want) << c.amount;
  }
}

TEST(AmountToWordsTest, CurrenciesAndUnreadableAmounts) {
  struct Case {
    Value amount;
    const char* code;
    const char* want;
  };
  const Case cases[] = {
      {Num(1), "UF", "un UNIDAD DE FOMENTO"},
      {Num(2), "uf ", "dos UNIDADES DE FOMENTO"},
      {Num(1.99), "USD", "un DÓLAR AMERICANO"},
      {Num(3), "usd", "tres DÓLARES AMERICANOS"},
      {Num(5), "EUR", "cinco"},
      {Num(0), "", "cero"},
      {Text("1.500.000"), "CLP", "un millón quinientos mil PESOS CHILENOS"},
      {Text("$ 2.000"), "CLP", "dos mil PESOS CHILENOS"},
      {Text("12,5"), "CLP", ""},
      {Text("abc"), "CLP", ""},
      {Null(), "CLP", ""},
      {Absent(), "CLP", ""},
      {Num(1e300), "CLP", ""},  // no 64-bit whole part
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AmountToWords(c.amount, c.code), c.want) << Show(c.amount) << " " << c.code;
  }
}

TEST(AmountToWordsPlainTest, Table) {
  EXPECT_EQ(AmountToWordsPlain(Num(1000000)), "un millón de");
  EXPECT_EQ(AmountToWordsPlain(Num(0)), "cero");
  EXPECT_EQ(AmountToWordsPlain(Num(0.99)), "cero");
  EXPECT_EQ(AmountToWordsPlain(Num(21)), "veintiun");
  EXPECT_EQ(AmountToWordsPlain(Num(1)), "un");
  EXPECT_EQ(AmountToWordsPlain(Absent()), "");
  EXPECT_EQ(AmountToWordsPlain(Text("x")), "");
}

TEST(AmountToWordsDescTest, Table) {
  struct Case {
    Value amount;
    const char* suffix;
    const char* want;
  };
  const Case cases[] = {
      {Num(1500), "pesos", "mil quinientos pesos"},
      {Num(1500), "", "mil quinientos"},
      {Num(1500), "  pesos  ", "mil quinientos pesos"},
      {Num(1500), " <nil> ", "mil quinientos"},
      {Num(0), "pesos", "cero pesos"},
      {Num(-3), "pesos", ""},
      {Absent(), "pesos", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AmountToWordsDesc(c.amount, c.suffix), c.want) << Show(c.amount) << " " << c.suffix;
  }
}

}  // namespace
}  // namespace common
