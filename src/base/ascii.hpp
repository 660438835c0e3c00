#pragma once

#include <string>
#include <string_view>

namespace base {

// ASCII letter case, byte by byte: only 'A'..'Z' change, every other byte (UTF-8
// sequences included) stays as it is. For protocol tokens and names, which are
// ASCII; text for people is folded with the Unicode functions of unicode.hpp.

constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

inline std::string AsciiLower(std::string s) {
  for (char& c : s) c = AsciiLower(c);
  return s;
}

// True when `a` and `b` have the same length and are equal once folded.
constexpr bool EqualAsciiFold(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

}  // namespace base
