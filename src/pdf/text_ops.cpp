#include "pdf/text_ops.hpp"

#include <charconv>
#include <cmath>
#include <cstring>

namespace pdf {
namespace {

// The longest text WriteThousandths writes: a sign, 19 digits, a point and 3.
constexpr std::size_t kMaxThousandths = 24;

// Writes `thousandths` / 1000 in its shortest decimal form at `out`; returns
// the end of what it wrote.
char* WriteThousandths(char* out, int64_t thousandths) {
  uint64_t magnitude = static_cast<uint64_t>(thousandths);
  if (thousandths < 0) {
    *out++ = '-';
    magnitude = 0 - magnitude;
  }
  out = std::to_chars(out, out + 20, magnitude / 1000).ptr;
  unsigned fraction = static_cast<unsigned>(magnitude % 1000);
  if (fraction == 0) return out;
  *out++ = '.';
  for (unsigned unit = 100; fraction != 0; unit /= 10) {
    *out++ = static_cast<char>('0' + fraction / unit);
    fraction %= unit;
  }
  return out;
}

bool NeedsEscape(char c) { return c == '(' || c == ')' || c == '\\' || c == '\n' || c == '\r'; }

// Appends `bytes` escaped for a PDF literal string, without its parentheses.
void AppendEscaped(std::string* out, std::string_view bytes) {
  for (char c : bytes) {
    if (!NeedsEscape(c)) {
      out->push_back(c);
      continue;
    }
    out->push_back('\\');
    out->push_back(c == '\n' ? 'n' : c == '\r' ? 'r' : c);
  }
}

}  // namespace

void TextOps::Show(double x, double y, std::string_view bytes) {
  const int64_t to_x = std::llround(x * 1000);
  const int64_t to_y = std::llround(y * 1000);
  // The move is written into a buffer of its own and appended in one step: a
  // page may hold tens of thousands of texts.
  char move[2 * kMaxThousandths + 8];
  char* end = WriteThousandths(move, to_x - line_x_);
  *end++ = ' ';
  end = WriteThousandths(end, to_y - line_y_);
  std::memcpy(end, " Td(", 4);
  ops_.append(move, end + 4);
  AppendEscaped(&ops_, bytes);
  ops_.append(")Tj\n");
  line_x_ = to_x;
  line_y_ = to_y;
}

void AppendThousandths(std::string* out, int64_t thousandths) {
  char text[kMaxThousandths];
  out->append(text, WriteThousandths(text, thousandths));
}

void AppendLiteralString(std::string* out, std::string_view bytes) {
  out->push_back('(');
  AppendEscaped(out, bytes);
  out->push_back(')');
}

}  // namespace pdf
