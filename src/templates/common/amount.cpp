#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "base/unicode.hpp"
#include "templates/common/numbers.hpp"

namespace common {
namespace {

// A double's exact binary value has at most 1074 digits after the point; the
// digits asked for beyond those are zeros.
constexpr int64_t kExactDecimals = 1074;
constexpr int64_t kMaxDecimals = 4096;

// `x` in fixed-point notation with `decimals` digits after the point, correctly
// rounded with ties to even, as "%.*f" prints it.
std::string FixedPoint(double x, int64_t decimals) {
  std::array<char, 1536> buf;
  int precision = static_cast<int>(std::min(decimals, kExactDecimals));
  auto res =
      std::to_chars(buf.data(), buf.data() + buf.size(), x, std::chars_format::fixed, precision);
  std::string t(buf.data(), res.ptr);
  if (decimals > kExactDecimals && std::isfinite(x)) {
    t.append(static_cast<std::size_t>(decimals - kExactDecimals), '0');
  }
  return t;
}

}  // namespace

std::string FormatAmountCL(const Value& v, std::string_view symbol, int64_t decimals) {
  double x = ToFloat(v);
  if (std::isnan(x)) return "";
  int64_t p = std::clamp<int64_t>(decimals, 0, kMaxDecimals);
  std::string t = FixedPoint(x, p);

  // A negative value that rounds to zero keeps its sign ("-0").
  bool negative = !t.empty() && t.front() == '-';
  std::string_view rest(t);
  if (negative) rest.remove_prefix(1);
  std::size_t point = rest.find('.');
  std::string_view whole = rest.substr(0, point);
  std::string_view fraction = point == std::string_view::npos ? "" : rest.substr(point + 1);

  std::string w = FormatThousandsDots(whole);
  if (w.empty()) w = "0";
  if (negative) w = "-" + w;
  if (p > 0) {
    w += ',';
    w += fraction;
  }

  std::string_view s = base::TrimSpace(symbol);
  if (s.empty() || s == "<nil>") return w;
  return std::string(s) + " " + w;
}

}  // namespace common
