#pragma once

#include <optional>
#include <string>
#include <string_view>

// Number reading and rounding shared by the formatting library's functions.
namespace common {

// Reads the whole of `s` as a decimal number: an optional sign, digits with an
// optional point, an optional exponent ("-12.5", "+.5", "1e3"). Nothing else is
// accepted (no blanks, "inf", "nan" or hexadecimal). A magnitude too large for a
// double gives nullopt; one too small reads as zero.
std::optional<double> ReadDecimal(std::string_view s);

// Reads an optional sign followed by decimal digits that fits a signed 64-bit
// whole number; nullopt otherwise.
std::optional<int64_t> ReadWholeNumber(std::string_view s);

// `x` rounded half away from zero as a whole number, or nullopt when `x` is not
// finite or its rounded value lies outside the signed 64-bit range.
std::optional<int64_t> RoundToInt64(double x);

// The decimal digits of the whole number nearest to `x`, rounded half away from
// zero ("-" in front when negative; never "-0"). `x` must be finite.
std::string RoundedWholeText(double x);

// `s` with every occurrence of `from` replaced by `to`, or removed when `to` is 0.
std::string ReplaceChar(std::string_view s, char from, char to);

}  // namespace common
