#include "base/unicode.hpp"

#include <utf8proc.h>

namespace base {
namespace {

template <typename Map>
std::string MapRunes(std::string_view s, Map map) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t pos = 0; pos < s.size();) AppendRune(&out, map(DecodeRune(s, &pos)));
  return out;
}

char32_t Fold(char32_t c) {
  auto upper = utf8proc_toupper(static_cast<utf8proc_int32_t>(c));
  return static_cast<char32_t>(utf8proc_tolower(upper));
}

}  // namespace

char32_t DecodeRune(std::string_view s, std::size_t* pos) {
  utf8proc_int32_t c = 0;
  auto rest = s.substr(*pos);
  auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(rest.data()),
                            static_cast<utf8proc_ssize_t>(rest.size()), &c);
  if (n <= 0) {
    *pos += 1;
    return kReplacementChar;
  }
  *pos += static_cast<std::size_t>(n);
  return static_cast<char32_t>(c);
}

void AppendRune(std::string* out, char32_t c) {
  if (!utf8proc_codepoint_valid(static_cast<utf8proc_int32_t>(c))) c = kReplacementChar;
  utf8proc_uint8_t buf[4];
  auto n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(c), buf);
  out->append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
}

bool IsSpace(char32_t c) {
  switch (c) {
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case ' ':
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

bool IsPrint(char32_t c) {
  if (c == ' ') return true;
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(c))) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_MC:
    case UTF8PROC_CATEGORY_ME:
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO:
    case UTF8PROC_CATEGORY_PC:
    case UTF8PROC_CATEGORY_PD:
    case UTF8PROC_CATEGORY_PS:
    case UTF8PROC_CATEGORY_PE:
    case UTF8PROC_CATEGORY_PI:
    case UTF8PROC_CATEGORY_PF:
    case UTF8PROC_CATEGORY_PO:
    case UTF8PROC_CATEGORY_SM:
    case UTF8PROC_CATEGORY_SC:
    case UTF8PROC_CATEGORY_SK:
    case UTF8PROC_CATEGORY_SO:
      return true;
    default:
      return false;
  }
}

std::string_view TrimSpace(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size()) {
    std::size_t next = begin;
    char32_t c = DecodeRune(s, &next);
    if (c == kReplacementChar || !IsSpace(c)) break;
    begin = next;
  }
  std::size_t end = s.size();
  while (end > begin) {
    // Step back to the start of the last character.
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80 &&
           end - start < 4) {
      --start;
    }
    std::size_t next = start;
    char32_t c = DecodeRune(s, &next);
    if (next != end || c == kReplacementChar || !IsSpace(c)) break;
    end = start;
  }
  return s.substr(begin, end - begin);
}

std::string ToUpper(std::string_view s) {
  return MapRunes(s, [](char32_t c) {
    // utf8proc maps ß to ẞ, which the simple mappings of the Unicode data do not.
    if (c == 0xDF) return c;
    return static_cast<char32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(c)));
  });
}

std::string ToLower(std::string_view s) {
  return MapRunes(s, [](char32_t c) {
    return static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(c)));
  });
}

bool EqualFold(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (Fold(DecodeRune(a, &i)) != Fold(DecodeRune(b, &j))) return false;
  }
  return i == a.size() && j == b.size();
}

std::size_t RuneCount(std::string_view s) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < s.size(); ++count) DecodeRune(s, &pos);
  return count;
}

bool IsValidUtf8(std::string_view s) {
  for (std::size_t pos = 0; pos < s.size();) {
    std::size_t start = pos;
    if (DecodeRune(s, &pos) == kReplacementChar && !s.substr(start).starts_with("\xEF\xBF\xBD")) {
      return false;
    }
  }
  return true;
}

}  // namespace base
