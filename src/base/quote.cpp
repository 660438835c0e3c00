#include "base/quote.hpp"

#include <fmt/format.h>

#include "base/unicode.hpp"

namespace base {
namespace {

bool AppendShortEscape(std::string* out, char32_t c) {
  switch (c) {
    case '\a':
      *out += "\\a";
      return true;
    case '\b':
      *out += "\\b";
      return true;
    case '\f':
      *out += "\\f";
      return true;
    case '\n':
      *out += "\\n";
      return true;
    case '\r':
      *out += "\\r";
      return true;
    case '\t':
      *out += "\\t";
      return true;
    case '\v':
      *out += "\\v";
      return true;
    case '"':
      *out += "\\\"";
      return true;
    case '\\':
      *out += "\\\\";
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string Quote(std::string_view s) {
  std::string out = "\"";
  for (std::size_t pos = 0; pos < s.size();) {
    std::size_t start = pos;
    char32_t c = DecodeRune(s, &pos);
    if (c == kReplacementChar && pos - start == 1) {
      out += fmt::format("\\x{:02x}", static_cast<unsigned char>(s[start]));
    } else if (AppendShortEscape(&out, c)) {
      continue;
    } else if (IsPrint(c)) {
      out.append(s.substr(start, pos - start));
    } else if (c < ' ' || c == 0x7F) {
      out += fmt::format("\\x{:02x}", static_cast<unsigned>(c));
    } else if (c < 0x10000) {
      out += fmt::format("\\u{:04x}", static_cast<unsigned>(c));
    } else {
      out += fmt::format("\\U{:08x}", static_cast<unsigned>(c));
    }
  }
  out += '"';
  return out;
}

std::string JoinBracketed(const std::vector<std::string>& items) {
  return "[" + fmt::format("{}", fmt::join(items, " ")) + "]";
}

}  // namespace base
