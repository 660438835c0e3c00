#include "templates/common/decimal.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace common {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t SkipDigits(std::string_view s, std::size_t i) {
  while (i < s.size() && IsDigit(s[i])) ++i;
  return i;
}

// True when `s` (without its sign) is digits with an optional point, at least
// one digit in all, then an optional exponent with at least one digit.
bool IsDecimalSyntax(std::string_view s) {
  std::size_t int_end = SkipDigits(s, 0);
  std::size_t i = int_end;
  std::size_t frac_digits = 0;
  if (i < s.size() && s[i] == '.') {
    std::size_t frac_end = SkipDigits(s, i + 1);
    frac_digits = frac_end - i - 1;
    i = frac_end;
  }
  if (int_end == 0 && frac_digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t exp_end = SkipDigits(s, i);
    if (exp_end == i) return false;
    i = exp_end;
  }
  return i == s.size();
}

// True when the magnitude of the well-formed decimal `s` (no sign) is below one,
// judged by its first significant digit and its exponent. Used to tell an
// underflow from an overflow when the conversion reports the value out of range.
bool IsBelowOne(std::string_view s) {
  std::size_t point = s.find('.');
  std::size_t exp_pos = s.find_first_of("eE");
  std::string_view mantissa = s.substr(0, exp_pos);
  // Decimal exponent of the first significant digit, before the exponent part.
  int64_t lead = 0;
  std::size_t int_len = point == std::string_view::npos ? mantissa.size() : point;
  std::size_t first = mantissa.find_first_not_of("0.");
  if (first == std::string_view::npos) return true;
  lead = first < int_len ? static_cast<int64_t>(int_len - first) - 1
                         : -static_cast<int64_t>(first - int_len);
  int64_t exp = 0;
  if (exp_pos != std::string_view::npos) {
    std::string_view e = s.substr(exp_pos + 1);
    bool negative = !e.empty() && e.front() == '-';
    if (!e.empty() && (e.front() == '+' || e.front() == '-')) e.remove_prefix(1);
    // The exponent saturates: any exponent past a few thousand decides alone.
    for (char c : e) exp = std::min<int64_t>(exp * 10 + (c - '0'), 1'000'000);
    if (negative) exp = -exp;
  }
  return lead + exp < 0;
}

}  // namespace

std::optional<double> ReadDecimal(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (!IsDecimalSyntax(s)) return std::nullopt;
  double x = 0;
  auto res = std::from_chars(s.data(), s.data() + s.size(), x, std::chars_format::general);
  if (res.ec == std::errc::result_out_of_range) {
    if (!IsBelowOne(s)) return std::nullopt;
    x = 0;
  } else if (res.ec != std::errc() || res.ptr != s.data() + s.size()) {
    return std::nullopt;
  }
  return negative ? -x : x;
}

std::optional<int64_t> ReadWholeNumber(std::string_view s) {
  bool negative = !s.empty() && s.front() == '-';
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) s.remove_prefix(1);
  if (s.empty() || SkipDigits(s, 0) != s.size()) return std::nullopt;
  // Read the magnitude as unsigned so that the most negative number fits too.
  uint64_t magnitude = 0;
  auto res = std::from_chars(s.data(), s.data() + s.size(), magnitude);
  if (res.ec != std::errc()) return std::nullopt;
  constexpr uint64_t kMaxPositive = std::numeric_limits<int64_t>::max();
  if (!negative) {
    if (magnitude > kMaxPositive) return std::nullopt;
    return static_cast<int64_t>(magnitude);
  }
  if (magnitude > kMaxPositive + 1) return std::nullopt;
  return static_cast<int64_t>(0 - magnitude);
}

std::optional<int64_t> RoundToInt64(double x) {
  if (!std::isfinite(x)) return std::nullopt;
  double r = std::round(x);
  // 2^63 is exactly representable; every double below it in magnitude fits.
  constexpr double kLimit = 9223372036854775808.0;
  if (r < -kLimit || r >= kLimit) return std::nullopt;
  return static_cast<int64_t>(r);
}

std::string RoundedWholeText(double x) {
  double r = std::round(x) + 0.0;  // + 0.0 turns -0 into 0
  std::array<char, 400> buf;
  auto res = std::to_chars(buf.data(), buf.data() + buf.size(), r, std::chars_format::fixed, 0);
  return std::string(buf.data(), res.ptr);
}

std::string ReplaceChar(std::string_view s, char from, char to) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    if (c != from) {
      out += c;
    } else if (to != 0) {
      out += to;
    }
  }
  return out;
}

}  // namespace common
