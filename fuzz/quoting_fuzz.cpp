// Feeds arbitrary bytes to the two quoting functions. json::EncodeString must give
// a JSON string that json::Parse reads back as the same text (for valid UTF-8;
// invalid bytes come back as U+FFFD), with < > & U+2028 U+2029 and control
// characters escaped. base::Quote must give a printable, quoted UTF-8 text whose
// escapes, undone, give back exactly the bytes quoted.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/quote.hpp"
#include "base/unicode.hpp"
#include "fuzz_check.hpp"
#include "json/encode.hpp"
#include "json/parse.hpp"

namespace {

using fuzzing::Require;

void CheckEncodeString(std::string_view s) {
  std::string encoded = json::EncodeString(s);
  Require(encoded.size() >= 2 && encoded.front() == '"' && encoded.back() == '"', "quoted");
  Require(encoded.find_first_of("<>&") == std::string::npos, "< > & are escaped");
  Require(base::IsValidUtf8(encoded), "the literal is UTF-8");
  for (std::size_t pos = 0; pos < encoded.size();) {
    char32_t c = base::DecodeRune(encoded, &pos);
    Require(c >= 0x20 && c != 0x2028 && c != 0x2029, "controls and separators are escaped");
  }
  base::Result<json::Document> back = json::Parse(encoded);
  Require(back.ok() && back.value().value.is_string(), "the literal parses as a text");
  const std::string& text = back.value().value.get_ref<const std::string&>();
  if (base::IsValidUtf8(s)) {
    Require(text == s, "valid UTF-8 reads back unchanged");
  } else {
    Require(base::IsValidUtf8(text), "invalid bytes read back as U+FFFD");
  }
}

std::optional<uint32_t> HexValue(std::string_view digits) {
  uint32_t value = 0;
  for (char c : digits) {
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (d < 0) return std::nullopt;  // the escapes use lower-case digits only
    value = value * 16 + static_cast<uint32_t>(d);
  }
  return value;
}

// Undoes Quote: the bytes between the quotes with every escape replaced by what
// it stands for; nullopt for anything Quote never writes.
std::optional<std::string> Unquote(std::string_view q) {
  if (q.size() < 2 || q.front() != '"' || q.back() != '"') return std::nullopt;
  q = q.substr(1, q.size() - 2);
  std::string out;
  for (std::size_t i = 0; i < q.size(); ++i) {
    if (q[i] == '"') return std::nullopt;
    if (q[i] != '\\') {
      out += q[i];
      continue;
    }
    if (++i == q.size()) return std::nullopt;
    std::size_t digits = 0;
    switch (q[i]) {
      case 'a':
        out += '\a';
        continue;
      case 'b':
        out += '\b';
        continue;
      case 'f':
        out += '\f';
        continue;
      case 'n':
        out += '\n';
        continue;
      case 'r':
        out += '\r';
        continue;
      case 't':
        out += '\t';
        continue;
      case 'v':
        out += '\v';
        continue;
      case '\\':
        out += '\\';
        continue;
      case '"':
        out += '"';
        continue;
      case 'x':
        digits = 2;
        break;
      case 'u':
        digits = 4;
        break;
      case 'U':
        digits = 8;
        break;
      default:
        return std::nullopt;
    }
    if (q.size() - i - 1 < digits) return std::nullopt;
    std::optional<uint32_t> value = HexValue(q.substr(i + 1, digits));
    if (!value) return std::nullopt;
    if (digits == 2) {
      out += static_cast<char>(*value);
    } else {
      base::AppendRune(&out, static_cast<char32_t>(*value));
    }
    i += digits;
  }
  return out;
}

void CheckQuote(std::string_view s) {
  std::string quoted = base::Quote(s);
  Require(base::IsValidUtf8(quoted), "a quoted text is UTF-8");
  for (std::size_t pos = 0; pos < quoted.size();) {
    Require(base::IsPrint(base::DecodeRune(quoted, &pos)), "a quoted text is printable");
  }
  std::optional<std::string> back = Unquote(quoted);
  Require(back.has_value(), "a quoted text holds only known escapes");
  Require(*back == s, "the escapes undone give back the bytes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  std::string_view s(reinterpret_cast<const char*>(bytes), size);
  CheckEncodeString(s);
  CheckQuote(s);
  return 0;
}
