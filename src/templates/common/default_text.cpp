#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

#include "templates/common/value.hpp"

namespace common {
namespace {

// Exponent form is used outside this range of decimal exponents.
constexpr int kMinPlainExponent = -4;
constexpr int kMaxPlainExponent = 5;

std::string NonFiniteText(double x) {
  if (std::isnan(x)) return "NaN";
  return x < 0 ? "-Inf" : "+Inf";
}

// Writes the significant digits `digits` (no point) with decimal exponent
// `exponent` without an exponent part: 1.5e+02 -> "150", 2.5e-03 -> "0.0025".
std::string PlainForm(bool negative, std::string_view digits, int exponent) {
  std::string out = negative ? "-" : "";
  if (exponent < 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out += digits;
    return out;
  }
  auto whole = static_cast<std::size_t>(exponent) + 1;
  if (digits.size() <= whole) {
    out += digits;
    out.append(whole - digits.size(), '0');
    return out;
  }
  out += digits.substr(0, whole);
  out += '.';
  out += digits.substr(whole);
  return out;
}

// The shortest digits that read back as `x`; std::to_chars picks them, and its
// scientific form already has the wanted shape (1e+06, 1.234567e+06, 1e-05).
std::string FloatText(double x) {
  if (!std::isfinite(x)) return NonFiniteText(x);
  std::array<char, 64> buf;
  auto res = std::to_chars(buf.data(), buf.data() + buf.size(), x, std::chars_format::scientific);
  std::string_view sci(buf.data(), static_cast<std::size_t>(res.ptr - buf.data()));
  auto e = sci.find('e');
  int exponent = 0;
  std::from_chars(sci.data() + e + (sci[e + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exponent);
  if (exponent < kMinPlainExponent || exponent > kMaxPlainExponent) return std::string(sci);

  bool negative = sci.front() == '-';
  std::string digits;
  for (char c : sci.substr(negative ? 1 : 0, e - (negative ? 1 : 0))) {
    if (c != '.') digits += c;
  }
  return PlainForm(negative, digits, exponent);
}

}  // namespace

std::string DefaultText(const Value& v) {
  switch (v.type()) {
    case Value::value_t::string:
      return v.get_ref<const std::string&>();
    case Value::value_t::number_integer:
      return std::to_string(v.get<int64_t>());
    case Value::value_t::number_unsigned:
      return std::to_string(v.get<uint64_t>());
    case Value::value_t::number_float:
      return FloatText(v.get<double>());
    case Value::value_t::boolean:
      return v.get<bool>() ? "true" : "false";
    case Value::value_t::null:
    case Value::value_t::discarded:
      return "<nil>";
    default:
      // Lists and objects: their JSON text, which no document prints.
      return v.dump(-1, ' ', false, Value::error_handler_t::replace);
  }
}

}  // namespace common
