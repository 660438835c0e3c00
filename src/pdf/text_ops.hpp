#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pdf {

// Builds the content-stream operators that place single-byte text inside one
// text object (between BT and ET). Positions are rounded to thousandths of a
// point and each text is reached by a move relative to the previous one, so the
// moves add up exactly and repeat, which keeps the compressed stream small; the
// parentheses of a text end the tokens around them, so no blanks are written
// beside them.
class TextOps {
 public:
  // A new text object starts at the origin.
  void Restart() { line_x_ = line_y_ = 0; }

  // Appends "dx dy Td(text)Tj" drawing `bytes` with its baseline's left end
  // at (x, y) in PDF coordinates (y growing upwards).
  void Show(double x, double y, std::string_view bytes);

  // The operators appended since the last Clear().
  std::string_view pending() const { return {buffer_.data(), used_}; }
  void Clear() { used_ = 0; }

 private:
  // Room for `bytes` more bytes after the pending ones. Operators are written
  // into it with plain stores: a page may hold tens of thousands of them.
  char* Room(std::size_t bytes);

  std::vector<char> buffer_;
  std::size_t used_ = 0;
  int64_t line_x_ = 0;  // thousandths of a point
  int64_t line_y_ = 0;
};

// Appends `thousandths` / 1000 in its shortest decimal form ("9.415", "-3.6", "0").
void AppendThousandths(std::string* out, int64_t thousandths);

// Appends `bytes` as a PDF literal string: in parentheses, with "(", ")" and "\"
// escaped and line ends written as \r and \n; every other byte as it is.
void AppendLiteralString(std::string* out, std::string_view bytes);

}  // namespace pdf
