#include <array>
#include <string>

#include "base/unicode.hpp"
#include "templates/common/words.hpp"

namespace common {
namespace {

constexpr std::array<std::string_view, 10> kUnits = {"",      "un",   "dos",   "tres", "cuatro",
                                                     "cinco", "seis", "siete", "ocho", "nueve"};
constexpr std::array<std::string_view, 10> kTens = {"",         "",          "veinte",  "treinta",
                                                    "cuarenta", "cincuenta", "sesenta", "setenta",
                                                    "ochenta",  "noventa"};
constexpr std::array<std::string_view, 10> kHundreds = {
    "",           "ciento",      "doscientos",  "trescientos", "cuatrocientos",
    "quinientos", "seiscientos", "setecientos", "ochocientos", "novecientos"};
constexpr std::array<std::string_view, 6> kTeens = {"diez",  "once",    "doce",
                                                    "trece", "catorce", "quince"};

constexpr std::string_view kOutOfRange = "Número fuera de rango";

// 10 to 19.
std::string Teen(int64_t n) {
  if (n <= 15) return std::string(kTeens[n - 10]);
  return "dieci" + detail::Unidades(n - 10);
}

std::string Trimmed(const std::string& s) { return std::string(base::TrimSpace(s)); }

}  // namespace

namespace detail {

std::string Unidades(int64_t n) {
  if (n < 1 || n > 9) return "";
  return std::string(kUnits[n]);
}

std::string DecenasY(std::string_view tens_word, int64_t units) {
  if (units > 0) return std::string(tens_word) + " y " + Unidades(units);
  return std::string(tens_word);
}

std::string Decenas(int64_t n) {
  int64_t q = n / 10;
  int64_t d = n % 10;
  if (q < 0 || q > 9) return std::string(kOutOfRange);
  if (q == 0) return Unidades(d);
  if (q == 1) return Teen(10 + d);
  if (q == 2) return d == 0 ? "veinte" : "veinti" + Unidades(d);
  return DecenasY(kTens[q], d);
}

std::string Centenas(int64_t n) {
  int64_t q = n / 100;
  int64_t r = n % 100;
  if (q == 1) return r <= 0 ? "cien" : "ciento " + Decenas(r);
  if (q >= 2 && q <= 9) {
    std::string rest = Decenas(r);
    std::string words(kHundreds[q]);
    return rest.empty() ? words : words + " " + rest;
  }
  return Decenas(r);
}

std::string Seccion(int64_t n, int64_t divisor, std::string_view singular,
                    std::string_view plural) {
  // A count needs a positive divisor; no other divisor makes sense.
  if (divisor <= 0) return "";
  int64_t c = n / divisor;
  if (c <= 0) return "";
  std::string words;
  if (divisor == 1'000'000 && c >= 1000) {
    words = Miles(c) + " " + std::string(plural);
  } else if (c >= 2) {
    words = Centenas(c) + " " + std::string(plural);
  } else {
    words = std::string(singular);
  }
  return Trimmed(words);
}

std::string Miles(int64_t n) {
  // One thousand is "mil", never "un mil".
  std::string s = Seccion(n, 1000, "mil", "mil");
  std::string t = Centenas(n % 1000);
  if (s.empty()) return t;
  return Trimmed(s + " " + t);
}

std::string Millones(int64_t n) {
  std::string s = Seccion(n, 1'000'000, "un millón", "millones");
  int64_t r = n % 1'000'000;
  if (s.empty()) return Trimmed(Miles(r));
  // Whole millions take "de" before the currency: "un millón de PESOS CHILENOS".
  if (r <= 0) return Trimmed(s + " de");
  return Trimmed(s + " " + Miles(r));
}

}  // namespace detail
}  // namespace common
