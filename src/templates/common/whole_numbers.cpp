#include <cmath>

#include "base/unicode.hpp"
#include "templates/common/decimal.hpp"
#include "templates/common/numbers.hpp"

namespace common {
namespace {

// The default text form trimmed, or empty for null and absent values.
std::string TrimmedText(const Value& v) {
  std::string text = DefaultText(v);
  std::string_view trimmed = base::TrimSpace(text);
  if (trimmed == "<nil>") return "";
  return std::string(trimmed);
}

}  // namespace

int64_t ToIntDefault(const Value& v, int64_t fallback) {
  std::string t = TrimmedText(v);
  if (t.empty()) return fallback;
  if (auto whole = ReadWholeNumber(t)) return *whole;
  auto x = ReadDecimal(ReplaceChar(t, ',', '.'));
  if (!x) return fallback;
  return RoundToInt64(*x).value_or(fallback);
}

std::string ToIntString(const Value& v) {
  std::string t = TrimmedText(v);
  if (t.empty()) return "";
  // A "." always separates thousands here, so it is dropped before anything else.
  std::string d(base::TrimSpace(ReplaceChar(t, '.', 0)));
  if (IsAllDigits(d)) return d;

  if (v.is_number_integer()) return DefaultText(v);
  if (v.is_number_float()) {
    double x = v.get<double>();
    return std::isfinite(x) ? RoundedWholeText(x) : "";
  }
  auto x = ReadDecimal(ReplaceChar(d, ',', '.'));
  return x ? RoundedWholeText(*x) : "";
}

}  // namespace common
