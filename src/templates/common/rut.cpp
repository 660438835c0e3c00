#include "base/unicode.hpp"
#include "templates/common/numbers.hpp"

namespace common {

std::string FormatRUT(const Value& number, const Value& check_digit) {
  std::string n = ToIntString(number);
  if (n.empty()) return "";
  std::string g = FormatThousandsDots(n);
  std::string text = DefaultText(check_digit);
  std::string_view c = base::TrimSpace(text);
  if (c.empty() || c == "<nil>") return g;
  // The check digit is printed as given, never computed or checked.
  return g + "-" + base::ToUpper(c);
}

}  // namespace common
