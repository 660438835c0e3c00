#include "pdf/text_ops.hpp"

#include <charconv>
#include <cmath>

namespace pdf {

void TextOps::Show(double x, double y, std::string_view bytes) {
  const int64_t to_x = std::llround(x * 1000);
  const int64_t to_y = std::llround(y * 1000);
  AppendThousandths(&ops_, to_x - line_x_);
  ops_.push_back(' ');
  AppendThousandths(&ops_, to_y - line_y_);
  ops_.append(" Td ");
  AppendLiteralString(&ops_, bytes);
  ops_.append(" Tj\n");
  line_x_ = to_x;
  line_y_ = to_y;
}

void AppendThousandths(std::string* out, int64_t thousandths) {
  if (thousandths < 0) {
    out->push_back('-');
    thousandths = -thousandths;
  }
  char digits[24];
  const auto whole = std::to_chars(digits, digits + sizeof digits, thousandths / 1000).ptr;
  out->append(digits, whole);
  const int fraction = static_cast<int>(thousandths % 1000);
  if (fraction == 0) return;
  char decimals[4] = {'.', static_cast<char>('0' + fraction / 100),
                      static_cast<char>('0' + fraction / 10 % 10),
                      static_cast<char>('0' + fraction % 10)};
  int length = 4;
  while (decimals[length - 1] == '0') --length;
  out->append(decimals, static_cast<std::size_t>(length));
}

void AppendLiteralString(std::string* out, std::string_view bytes) {
  out->push_back('(');
  for (char c : bytes) {
    switch (c) {
      case '(':
      case ')':
      case '\\':
        out->push_back('\\');
        out->push_back(c);
        break;
      case '\n':
        out->append("\\n");
        break;
      case '\r':
        out->append("\\r");
        break;
      default:
        out->push_back(c);
    }
  }
  out->push_back(')');
}

}  // namespace pdf
