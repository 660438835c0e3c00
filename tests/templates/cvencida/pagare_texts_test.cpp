#include "templates/cvencida/pagare_texts.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "json/parse.hpp"
#include "templates/cvencida/pagare_data.hpp"

namespace cvencida {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

json::Value Parse(std::string_view text) {
  base::Result<json::Document> doc = json::Parse(text);
  EXPECT_TRUE(doc.ok()) << doc.error().message();
  return doc.ok() ? doc.value().value : json::Value::object();
}

// A complete note: every conditional clause is printed.
constexpr std::string_view kCompleto = R"({
  "numeroOperacion": "12345",
  "fechaSis": "2024-03-05",
  "detallePlan": {"nuevoSaldo": 1500000, "valorcuota": 125000, "numerocuotas": 12,
                  "tasaInteres": "1,25"},
  "direccionCliente": {"descripcionComuna": "ÑUÑOA", "calleNumero": "Irarrázaval 3456",
                       "villaPoblacion": "", "departamento": "Depto. 42"},
  "cliente": {"nombres": "ANA", "apellidoPaterno": "SOTO", "apellidoMaterno": "ROJAS",
              "rutx": "12345678", "dvx": "k"},
  "representante": {"nombre": "JOSÉ", "apellidoPaterno": "MUÑOZ", "apellidoMaterno": "PÉREZ",
                    "rut": 13579246, "dv": "8"}
})";

std::vector<std::string> Clausulas(const json::Value& data) {
  return ClausulasPagare(ReadPagareData(data));
}

// The first few words of each printed line, enough to tell the clauses apart.
std::vector<std::string> Openings(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& line : lines) out.push_back(line.substr(0, line.find(' ', 12)));
  return out;
}

TEST(ClausulasPagareTest, CompleteNoteHasEveryClauseInOrder) {
  EXPECT_THAT(
      Openings(Clausulas(Parse(kCompleto))),
      ElementsAre("Debo (debemos)", "El capital adeudado", "El capital adeudado", "El interés se",
                  "Las cuotas de", "Los intereses", "Todas las obligaciones", "Para todos los",
                  "En SANTIAGO a", "Nombre o Razón", "Domicilio: Irarrázaval", "RUT: 12.345.678-K",
                  "Representante", "RUT Representante", "Firma(s): " + std::string(56, '_'),
                  "NOTARIO:", "En SANTIAGO a", "Autorizo la firma", "Cédula Nacional"));
}

TEST(ClausulasPagareTest, ComposesAmountsNamesAndAddresses) {
  std::vector<std::string> c = Clausulas(Parse(kCompleto));
  EXPECT_THAT(c[0], HasSubstr("la suma de 1.500.000 (un millón quinientos mil, moneda corriente) "
                              "cantidad"));
  EXPECT_EQ(c[1],
            "El capital adeudado devengará a partir de esta fecha una tasa de interés del 1,25% "
            "mensual vencido durante todo el plazo pactado.");
  EXPECT_EQ(c[2],
            "El capital adeudado y sus respectivos intereses se pagará en 12 cuotas mensuales "
            "iguales y sucesivas de 125.000 cada una.");
  EXPECT_THAT(c[7], HasSubstr("en la comuna de ÑUÑOA de esta ciudad"));
  EXPECT_EQ(c[8], "En SANTIAGO a 5 DE MARZO DE 2024");
  EXPECT_EQ(c[9], "Nombre o Razón Social: ANA SOTO ROJAS");
  EXPECT_EQ(c[10], "Domicilio: Irarrázaval 3456, , Depto. 42");
  EXPECT_EQ(c[12], "Representante Legal: JOSÉ MUÑOZ PÉREZ");
  EXPECT_EQ(c[13], "RUT Representante Legal: 13.579.246-8");
  EXPECT_EQ(c[14], "Firma(s): " + std::string(56, '_'));
  EXPECT_EQ(c[17], "Autorizo la firma de don (ña): " + std::string(56, '_'));
  EXPECT_EQ(c[18], "Cédula Nacional de Identidad N°: " + std::string(56, '_'));
}

// Each case removes one piece of data and names the clause that must go with it.
struct Omission {
  std::string name;
  std::string patch;  // merged into the complete note
  std::vector<std::string> gone;
};

class OmissionTest : public testing::TestWithParam<Omission> {};

TEST_P(OmissionTest, LeavesOutOnlyItsClauses) {
  json::Value data = Parse(kCompleto);
  data.merge_patch(Parse(GetParam().patch));
  std::vector<std::string> full = Clausulas(Parse(kCompleto));
  std::vector<std::string> expected;
  for (const std::string& line : full) {
    bool gone = false;
    for (const std::string& prefix : GetParam().gone) gone = gone || line.starts_with(prefix);
    if (!gone) expected.push_back(line);
  }
  ASSERT_EQ(expected.size(), full.size() - GetParam().gone.size());
  EXPECT_EQ(Clausulas(data), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Conditions, OmissionTest,
    testing::Values(Omission{"RateEmpty",
                             R"({"detallePlan": {"tasaInteres": " "}})",
                             {"El capital adeudado devengará"}},
                    Omission{"RateMissing",
                             R"({"detallePlan": {"tasaInteres": null}})",
                             {"El capital adeudado devengará"}},
                    Omission{"InstalmentsEmpty",
                             R"({"detallePlan": {"numerocuotas": ""}})",
                             {"El capital adeudado y sus"}},
                    Omission{"CheckDigitEmpty", R"({"cliente": {"dvx": ""}})", {"RUT: "}},
                    Omission{"RutNumberMissing", R"({"cliente": {"rutx": null}})", {"RUT: "}},
                    Omission{"RepresentativeMissing",
                             R"({"representante": null})",
                             {"Representante Legal:", "RUT Representante Legal:"}},
                    Omission{"RepresentativeNotAnObject",
                             R"({"representante": "JOSÉ"})",
                             {"Representante Legal:", "RUT Representante Legal:"}}),
    [](const testing::TestParamInfo<Omission>& info) { return info.param.name; });

// The client's RUT as requests send it: texts, or numbers of any length.
struct RutCase {
  std::string name;
  std::string cliente;  // merged into the complete note's client
  std::string line;
};

class ClientRutTest : public testing::TestWithParam<RutCase> {};

TEST_P(ClientRutTest, PrintsTheNumberAsSent) {
  json::Value data = Parse(kCompleto);
  data["cliente"].merge_patch(Parse(GetParam().cliente));
  EXPECT_EQ(Clausulas(data)[11], GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, ClientRutTest,
    testing::Values(
        RutCase{"Texts", R"({"rutx": " 12345678 ", "dvx": "k"})", "RUT: 12.345.678-K"},
        RutCase{"DottedText", R"({"rutx": "7.654.321", "dvx": 5})", "RUT: 7.654.321-5"},
        RutCase{"EightDigitNumber", R"({"rutx": 12345678, "dvx": "k"})", "RUT: 12.345.678-K"},
        RutCase{"SevenDigitNumber", R"({"rutx": 7654321, "dvx": 0})", "RUT: 7.654.321-0"}),
    [](const testing::TestParamInfo<RutCase>& info) { return info.param.name; });

TEST(ClausulasPagareTest, RepresentativeWithoutRutPrintsTheEmptyRut) {
  json::Value data = Parse(kCompleto);
  data.merge_patch(Parse(R"({"representante": {"rut": null, "dv": null}})"));
  std::vector<std::string> c = Clausulas(data);
  EXPECT_EQ(c[13], "RUT Representante Legal: ");
}

TEST(ClausulasPagareTest, MissingPlanReadsAsZero) {
  json::Value data = Parse(kCompleto);
  data.erase("detallePlan");
  std::vector<std::string> c = Clausulas(data);
  EXPECT_THAT(c[0], HasSubstr("la suma de 0 (cero, moneda corriente) cantidad"));
  EXPECT_THAT(c[1], HasSubstr("El interés se calculará"));  // no rate, no instalments
}

TEST(ClausulasPagareTest, PlanThatIsNotAnObjectReadsAsZero) {
  json::Value data = Parse(kCompleto);
  data["detallePlan"] = json::Value::array({1, 2});
  EXPECT_THAT(Clausulas(data)[0], HasSubstr("la suma de 0 (cero, moneda corriente)"));
}

TEST(ClausulasPagareTest, PlanWithoutDebtPrintsNoAmount) {
  json::Value data = Parse(kCompleto);
  data["detallePlan"].erase("nuevoSaldo");
  EXPECT_THAT(Clausulas(data)[0], HasSubstr("la suma de  (, moneda corriente) cantidad"));
}

TEST(ClausulasPagareTest, EmptyDataStillGivesTheFixedClauses) {
  std::vector<std::string> c = Clausulas(json::Value::object());
  ASSERT_EQ(c.size(), 14u);
  EXPECT_EQ(c[6], "En SANTIAGO a ");
  EXPECT_EQ(c[7], "Nombre o Razón Social: ");
  EXPECT_EQ(c[8], "Domicilio: , ,");  // the separators of the empty parts stay
}

TEST(ClausulasPagareTest, NameWithEmptySurnamesIsTrimmed) {
  json::Value data = Parse(R"({"cliente": {"nombres": "ANA", "apellidoPaterno": "",
                                            "apellidoMaterno": null}})");
  EXPECT_EQ(Clausulas(data)[7], "Nombre o Razón Social: ANA");
  data = Parse(R"({"cliente": {"nombres": "ANA", "apellidoMaterno": "ROJAS"}})");
  EXPECT_EQ(Clausulas(data)[7], "Nombre o Razón Social: ANA  ROJAS");
}

TEST(ClausulasPagareTest, SnakeCaseFallbacksServeNumberAndDate) {
  PagareData p = ReadPagareData(Parse(R"({"numeroOperacion": " ", "numero_operacion": 777,
                                          "fecha_sis": "05032024"})"));
  EXPECT_EQ(p.numero, "777");
  EXPECT_EQ(TituloNumero(p), "Pagaré N° 777");
  EXPECT_EQ(LineaNumero(p), "N° 777");
  EXPECT_EQ(p.fecha_palabras, "5 DE MARZO DE 2024");
}

TEST(ParrafosAvalTest, ReadsEachObjectElementAndSkipsTheRest) {
  json::Value data = Parse(R"({"fechaSis": "2024-03-05", "avalDireccion": [
    {"aval": {"nombrecliente": " PEDRO SOTO ", "rutAval": 12345678, "cliDigitoVerificador": "k"},
     "direccion": {"calleNumero": "Ahumada 11", "villaPoblacion": "Centro", "departamento": "3"}},
    42, "texto", null,
    {"aval": "no es objeto", "direccion": {"calleNumero": "Moneda 975"}}
  ]})");
  PagareData p = ReadPagareData(data);
  ASSERT_EQ(p.avales.size(), 2u);
  EXPECT_THAT(ParrafosAval(p, p.avales[0]),
              ElementsAre("Nombre o Razón Social: PEDRO SOTO", "Domicilio: Ahumada 11, Centro, 3",
                          "RUT: 12.345.678-K", "NOTARIO:", "En SANTIAGO a 5 DE MARZO DE 2024",
                          "Autorizo la firma de don (ña): " + std::string(56, '_'),
                          "Cédula Nacional de Identidad N°: " + std::string(56, '_')));
  std::vector<std::string> second = ParrafosAval(p, p.avales[1]);
  EXPECT_EQ(second[0], "Nombre o Razón Social: ");
  EXPECT_EQ(second[1], "Domicilio: Moneda 975, ,");
  EXPECT_EQ(second[2], "RUT: ");
}

TEST(ParrafosAvalTest, GuarantorsOnlyFromAnArray) {
  EXPECT_THAT(ReadPagareData(Parse(R"({"avalDireccion": {"aval": {}}})")).avales, IsEmpty());
}

}  // namespace
}  // namespace cvencida
