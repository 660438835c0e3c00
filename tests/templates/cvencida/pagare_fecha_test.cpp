#include "templates/cvencida/pagare_fecha.hpp"

#include <gtest/gtest.h>

#include <string>

namespace cvencida {
namespace {

struct FechaCase {
  std::string input;
  std::string expected;
};

class FechaPalabraTest : public testing::TestWithParam<FechaCase> {};

TEST_P(FechaPalabraTest, WritesTheDateInCapitals) {
  EXPECT_EQ(FechaPalabra(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, FechaPalabraTest,
    testing::Values(FechaCase{"2024-03-05", "5 DE MARZO DE 2024"},
                    FechaCase{"05/03/2024", "5 DE MARZO DE 2024"},
                    FechaCase{"05032024143000", "5 DE MARZO DE 2024"},
                    FechaCase{" 2024-01-09 ", "9 DE ENERO DE 2024"},
                    FechaCase{"2024-12-31T23:59:59-03:00", "31 DE DICIEMBRE DE 2024"},
                    FechaCase{"29/02/2024", "29 DE FEBRERO DE 2024"},
                    FechaCase{"2023-09-15", "15 DE SEPTIEMBRE DE 2023"},
                    // Read as day, month, year by the slash form, but no such date:
                    // printed the way the slash form gave it.
                    FechaCase{"31022024", "31/02/2024"}, FechaCase{"29022023", "29/02/2023"},
                    FechaCase{"20240305", "20/24/0305"},
                    // Not a date at all: as received, trimmed.
                    FechaCase{" mañana ", "mañana"}, FechaCase{"5/3/2024", "5/3/2024"},
                    FechaCase{"", ""}, FechaCase{"   ", ""}));

}  // namespace
}  // namespace cvencida
