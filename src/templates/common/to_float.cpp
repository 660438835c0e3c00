#include <limits>

#include "base/unicode.hpp"
#include "templates/common/decimal.hpp"
#include "templates/common/numbers.hpp"

namespace common {

double ToFloat(const Value& v) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  if (v.is_number_integer() || v.is_number_float()) return v.get<double>();
  if (v.is_null() || IsAbsent(v)) return kNaN;

  // In texts "." separates thousands and "," is no decimal separator.
  std::string text = DefaultText(v);
  std::string t;
  for (char c : base::TrimSpace(text)) {
    if (c != '.' && c != '$' && c != ' ') t += c;
  }
  if (t.empty()) return kNaN;
  return ReadDecimal(t).value_or(kNaN);
}

}  // namespace common
