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
std::string AmountToWordsPlain(const Value& amount);

namespace detail {

// The word chain, from the largest section down; each spells the part of `n`
// at and below its own section. Used by the amount functions above.
std::string Millones(int64_t n);
std::string Miles(int64_t n);
std::string Centenas(int64_t n);
std::string Decenas(int64_t n);
std::string Unidades(int64_t n);
std::string DecenasY(std::string_view tens_word, int64_t units);
// The words of n ÷ divisor followed by the plural (the singular for one); empty
// for a count of 0 or less, and for a divisor of 0 or less.
std::string Seccion(int64_t n, int64_t divisor, std::string_view singular, std::string_view plural);

}  // namespace detail

}  // namespace common
