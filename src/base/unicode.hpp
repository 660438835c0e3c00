#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace base {

inline constexpr char32_t kReplacementChar = 0xFFFD;

// Decodes the UTF-8 character at s[*pos] and advances *pos past it. An invalid
// or truncated sequence yields kReplacementChar and advances by one byte.
char32_t DecodeRune(std::string_view s, std::size_t* pos);

// Appends the UTF-8 encoding of `c` (kReplacementChar for surrogates or values
// beyond U+10FFFF).
void AppendRune(std::string* out, char32_t c);

// Unicode white space: the ASCII blanks, U+0085, U+00A0 and the White_Space set.
bool IsSpace(char32_t c);

// Letters, marks, numbers, punctuation, symbols and the ASCII space.
bool IsPrint(char32_t c);

// `s` without white space at either end.
std::string_view TrimSpace(std::string_view s);

// Simple (one-to-one) Unicode case mappings, character by character. Invalid
// UTF-8 bytes come out as U+FFFD.
std::string ToUpper(std::string_view s);
std::string ToLower(std::string_view s);

// True when `a` and `b` are equal under simple Unicode case folding.
bool EqualFold(std::string_view a, std::string_view b);

// Number of characters (code points; an invalid byte counts as one).
std::size_t RuneCount(std::string_view s);

// True when `s` is entirely valid UTF-8.
bool IsValidUtf8(std::string_view s);

}  // namespace base
