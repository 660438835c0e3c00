#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "templates/common/value.hpp"

namespace common {

// The amount in Spanish words followed by the currency's name; empty text when
// the amount cannot be read.
std::string AmountToWords(const Value& amount, std::string_view currency_code);

// The amount in Spanish words followed by `suffix`; empty when unreadable.
std::string AmountToWordsDesc(const Value& amount, std::string_view suffix);

// The amount in Spanish words only; empty when unreadable.
std::string amountToWordsPlain(const Value& amount);

// The word chain, from the largest section down.
std::string millones(int64_t n);
std::string miles(int64_t n);
std::string centenas(int64_t n);
std::string decenas(int64_t n);
std::string unidades(int64_t n);
std::string decenasY(std::string_view tens_word, int64_t units);
// The words of n ÷ divisor followed by the plural (the singular for one); empty
// for a count of 0 or less, and for a divisor of 0 or less.
std::string seccion(int64_t n, int64_t divisor, std::string_view singular, std::string_view plural);

}  // namespace common
