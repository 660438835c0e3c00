#include "pdf/text_ops.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace pdf {
namespace {

// The longest text WriteThousandths writes: a sign, 19 digits, a point and 3.
constexpr std::size_t kMaxThousandths = 24;

// Writes `thousandths` / 1000 in its shortest decimal form at `out`; returns
// the end of what it wrote. Every division is by a constant: this runs twice
// for each text of a page.
char* WriteThousandths(char* out, int64_t thousandths) {
  uint64_t magnitude = static_cast<uint64_t>(thousandths);
  if (thousandths < 0) {
    *out++ = '-';
    magnitude = 0 - magnitude;
  }
  const uint64_t whole = magnitude / 1000;
  if (whole < 10) {
    *out++ = static_cast<char>('0' + whole);
  } else {
    out = std::to_chars(out, out + 20, whole).ptr;
  }
  unsigned fraction = static_cast<unsigned>(magnitude % 1000);
  if (fraction == 0) return out;
  *out++ = '.';
  *out++ = static_cast<char>('0' + fraction / 100);
  fraction %= 100;
  if (fraction == 0) return out;
  *out++ = static_cast<char>('0' + fraction / 10);
  fraction %= 10;
  if (fraction != 0) *out++ = static_cast<char>('0' + fraction);
  return out;
}

bool NeedsEscape(char c) { return c == '(' || c == ')' || c == '\\' || c == '\n' || c == '\r'; }

// Writes `bytes` escaped for a PDF literal string, without its parentheses, at
// `out`; returns the end of what it wrote, at most twice the size of `bytes`.
char* WriteEscaped(char* out, std::string_view bytes) {
  for (char c : bytes) {
    if (NeedsEscape(c)) {
      *out++ = '\\';
      c = c == '\n' ? 'n' : c == '\r' ? 'r' : c;
    }
    *out++ = c;
  }
  return out;
}

}  // namespace

char* TextOps::Room(std::size_t bytes) {
  if (buffer_.size() - used_ < bytes) buffer_.resize(std::max(2 * buffer_.size(), used_ + bytes));
  return buffer_.data() + used_;
}

void TextOps::Show(double x, double y, std::string_view bytes) {
  const int64_t to_x = std::llround(x * 1000);
  const int64_t to_y = std::llround(y * 1000);
  char* const start = Room(2 * kMaxThousandths + 2 * bytes.size() + 16);
  char* out = WriteThousandths(start, to_x - line_x_);
  *out++ = ' ';
  out = WriteThousandths(out, to_y - line_y_);
  std::memcpy(out, " Td(", 4);
  out = WriteEscaped(out + 4, bytes);
  std::memcpy(out, ")Tj\n", 4);
  used_ += static_cast<std::size_t>(out + 4 - start);
  line_x_ = to_x;
  line_y_ = to_y;
}

void AppendThousandths(std::string* out, int64_t thousandths) {
  char text[kMaxThousandths];
  out->append(text, WriteThousandths(text, thousandths));
}

void AppendLiteralString(std::string* out, std::string_view bytes) {
  std::string escaped(2 * bytes.size() + 2, '\0');
  escaped[0] = '(';
  char* end = WriteEscaped(escaped.data() + 1, bytes);
  *end++ = ')';
  escaped.resize(static_cast<std::size_t>(end - escaped.data()));
  out->append(escaped);
}

}  // namespace pdf
