#include "pdf/cp1252.hpp"

#include <algorithm>
#include <array>

#include "base/unicode.hpp"

namespace pdf {
namespace {

// The characters of bytes 80..9F; 0 where the code page leaves the byte unused.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80..87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 88..8F
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90..97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 98..9F
};

char ByteFor(char32_t c) {
  if (c < 0x80) return static_cast<char>(c);
  if (c >= 0xA0 && c <= 0xFF) return static_cast<char>(c);
  for (std::size_t i = 0; i < kHighControls.size(); ++i) {
    if (kHighControls[i] == c) return static_cast<char>(0x80 + i);
  }
  return '.';
}

}  // namespace

std::string ToCp1252(std::string_view utf8) {
  // Most texts are plain ASCII, which the code page keeps byte for byte.
  if (std::ranges::all_of(utf8, [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    return std::string(utf8);
  }
  std::string out;
  out.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const unsigned char lead = static_cast<unsigned char>(utf8[pos]);
    if (lead < 0x80) {
      out.push_back(static_cast<char>(lead));
      ++pos;
      continue;
    }
    out.push_back(ByteFor(base::DecodeRune(utf8, &pos)));
  }
  return out;
}

}  // namespace pdf
