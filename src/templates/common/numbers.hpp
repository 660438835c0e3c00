#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "templates/common/value.hpp"

namespace common {

// The value as a whole number (rounded half away from zero), or `fallback`.
int64_t ToIntDefault(const Value& v, int64_t fallback);

// True when every character is an ASCII digit (true for the empty text).
bool IsAllDigits(std::string_view s);

// Digits grouped by "." in threes from the right ("1234567" -> "1.234.567"),
// keeping a leading "-"; empty text when `s` is not digits.
std::string FormatThousandsDots(std::string_view s);

// The whole-number text of a loosely typed value ("12.345.678" -> "12345678").
std::string ToIntString(const Value& v);

// "12.345.678-K": the dotted number and the upper-cased check digit as given.
std::string FormatRUT(const Value& number, const Value& check_digit);

// The value as a float: "." and "$" and blanks dropped from texts; NaN when unreadable.
double ToFloat(const Value& v);

// "$ 1.234.567", "UF 1.234,50": Chilean grouping with `decimals` digits after ","
// (none when negative, at most 4096), rounded as "%.*f" rounds; empty when
// ToFloat cannot read the value.
std::string FormatAmountCL(const Value& v, std::string_view symbol, int64_t decimals);

}  // namespace common
