#include "templates/common/currency.hpp"

#include <cmath>

#include "base/unicode.hpp"
#include "templates/common/member.hpp"
#include "templates/common/numbers.hpp"

namespace common {
namespace {

// Members that name the currency in words or as a code, in the order they are
// consulted.
constexpr std::string_view kNamingMembers[] = {"currency", "codigoMoneda", "codMoneda",
                                               "tipoMoneda", "descMoneda"};

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

std::string UpperTrimmedText(const Value& v) {
  return base::ToUpper(base::TrimSpace(DefaultText(v)));
}

// The currency named by a "moneda" number (999 with "paridad" 998 for UF, 13 for
// USD), or empty when that number decides nothing.
std::string_view FromCurrencyNumber(const Value& object) {
  double m = ToFloat(Member(object, "moneda"));
  if (std::isnan(m)) return "";
  double code = std::trunc(m);
  if (code == 999) return ToFloat(Member(object, "paridad")) == 998 ? "UF" : "CLP";
  if (code == 13) return "USD";
  return "";
}

std::string_view FromCurrencyName(std::string_view t) {
  if (Contains(t, "CLP") || Contains(t, "PESO")) return "CLP";
  if (Contains(t, "USD") || Contains(t, "DOLAR") || Contains(t, "DÓLAR")) return "USD";
  if (Contains(t, "UF")) return "UF";
  return "";
}

std::string_view FromCurrencySymbol(const Value& object) {
  std::string t = UpperTrimmedText(Member(object, "simboloMoneda"));
  std::string u;
  for (char c : t) {
    if (c != '.' && c != ' ') u += c;
  }
  if (Contains(t, "UF") || Contains(u, "UF")) return "UF";
  if (Contains(t, "US")) return "USD";
  return "CLP";
}

}  // namespace

std::string ResolveCurrencyCode(const Value& object) {
  if (auto code = FromCurrencyNumber(object); !code.empty()) return std::string(code);
  for (std::string_view name : kNamingMembers) {
    const Value& member = Member(object, name);
    if (IsAbsent(member)) continue;
    if (auto code = FromCurrencyName(UpperTrimmedText(member)); !code.empty()) {
      return std::string(code);
    }
  }
  return std::string(FromCurrencySymbol(object));
}

}  // namespace common
