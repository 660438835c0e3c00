#include <algorithm>

#include "base/unicode.hpp"
#include "templates/common/numbers.hpp"

namespace common {

bool IsAllDigits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string FormatThousandsDots(std::string_view s) {
  s = base::TrimSpace(s);
  if (s.empty()) return "";
  bool negative = s.front() == '-';
  if (negative) s.remove_prefix(1);
  if (!IsAllDigits(s)) return "";

  std::string out = negative ? "-" : "";
  // The leftmost group takes what is left over after the full groups of three.
  std::size_t lead = s.size() % 3 == 0 ? std::min<std::size_t>(3, s.size()) : s.size() % 3;
  out += s.substr(0, lead);
  for (std::size_t i = lead; i < s.size(); i += 3) {
    out += '.';
    out += s.substr(i, 3);
  }
  return out;
}

}  // namespace common
