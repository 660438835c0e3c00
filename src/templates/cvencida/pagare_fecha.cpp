#include "templates/cvencida/pagare_fecha.hpp"

#include <fmt/format.h>

#include <array>
#include <optional>
#include <string>

#include "base/unicode.hpp"
#include "templates/common/dates.hpp"

namespace cvencida {
namespace {

constexpr std::array<std::string_view, 12> kMeses = {
    "ENERO", "FEBRERO", "MARZO",      "ABRIL",   "MAYO",      "JUNIO",
    "JULIO", "AGOSTO",  "SEPTIEMBRE", "OCTUBRE", "NOVIEMBRE", "DICIEMBRE"};

struct Fecha {
  int dia;
  int mes;
  int anio;
};

bool DigitsAt(std::string_view s, size_t from, size_t count, int* out) {
  int n = 0;
  for (size_t i = from; i < from + count; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    n = n * 10 + (s[i] - '0');
  }
  *out = n;
  return true;
}

int DiasDelMes(int mes, int anio) {
  static constexpr std::array<int, 12> kDias = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool bisiesto = (anio % 4 == 0 && anio % 100 != 0) || anio % 400 == 0;
  return mes == 2 && bisiesto ? 29 : kDias[mes - 1];
}

// Reads exactly "DD/MM/YYYY" naming a day that exists.
std::optional<Fecha> LeerDiaMesAnio(std::string_view s) {
  Fecha f;
  if (s.size() != 10 || s[2] != '/' || s[5] != '/') return std::nullopt;
  if (!DigitsAt(s, 0, 2, &f.dia) || !DigitsAt(s, 3, 2, &f.mes) || !DigitsAt(s, 6, 4, &f.anio)) {
    return std::nullopt;
  }
  if (f.mes < 1 || f.mes > 12 || f.dia < 1 || f.dia > DiasDelMes(f.mes, f.anio)) {
    return std::nullopt;
  }
  return f;
}

}  // namespace

std::string FechaPalabra(std::string_view fecha) {
  std::string s = common::FormatDateSlash(fecha);
  if (s.empty()) return std::string(base::TrimSpace(fecha));
  std::optional<Fecha> f = LeerDiaMesAnio(s);
  if (!f) return s;
  return fmt::format("{} DE {} DE {}", f->dia, kMeses[f->mes - 1], f->anio);
}

}  // namespace cvencida
