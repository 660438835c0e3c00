#include <cmath>
#include <optional>

#include "base/unicode.hpp"
#include "templates/common/numbers.hpp"
#include "templates/common/words.hpp"

namespace common {
namespace {

struct CurrencyNames {
  std::string_view plural;
  std::string_view singular;
};

CurrencyNames NamesOf(std::string_view code) {
  std::string key = base::ToUpper(base::TrimSpace(code));
  if (key == "CLP") return {"PESOS CHILENOS", "PESO CHILENO"};
  if (key == "UF") return {"UNIDADES DE FOMENTO", "UNIDAD DE FOMENTO"};
  if (key == "USD") return {"DÓLARES AMERICANOS", "DÓLAR AMERICANO"};
  return {};
}

// The whole part of the amount (the largest whole number not above it); nullopt
// when the amount cannot be read or its whole part lies outside 64 bits.
std::optional<int64_t> WholePart(const Value& amount) {
  double x = ToFloat(amount);
  if (!std::isfinite(x)) return std::nullopt;
  double whole = std::floor(x);
  constexpr double kLimit = 9223372036854775808.0;  // 2^63
  if (whole < -kLimit || whole >= kLimit) return std::nullopt;
  return static_cast<int64_t>(whole);
}

std::string JoinTrimmed(std::string_view words, std::string_view name) {
  return std::string(base::TrimSpace(std::string(words) + " " + std::string(name)));
}

}  // namespace

std::string AmountToWords(const Value& amount, std::string_view currency_code) {
  CurrencyNames names = NamesOf(currency_code);
  auto n = WholePart(amount);
  if (!n) return "";
  if (*n == 0) return JoinTrimmed("cero", names.plural);
  if (*n == 1) return JoinTrimmed(detail::Millones(1), names.singular);
  return JoinTrimmed(detail::Millones(*n), names.plural);
}

std::string AmountToWordsDesc(const Value& amount, std::string_view suffix) {
  std::string_view d = base::TrimSpace(suffix);
  if (d == "<nil>") d = "";
  std::string w = AmountToWordsPlain(amount);
  if (w.empty() || d.empty()) return w;
  return JoinTrimmed(w, d);
}

std::string AmountToWordsPlain(const Value& amount) {
  auto n = WholePart(amount);
  if (!n) return "";
  if (*n == 0) return "cero";
  return std::string(base::TrimSpace(detail::Millones(*n)));
}

}  // namespace common
