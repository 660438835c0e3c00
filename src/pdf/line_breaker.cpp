#include "pdf/line_breaker.hpp"

namespace pdf {

std::vector<BrokenLine> BreakLines(std::string_view text, double max_width,
                                   const GlyphWidths& widths) {
  std::vector<BrokenLine> lines;
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);

  std::size_t start = 0;                       // first byte of the line being built
  std::size_t blank = std::string_view::npos;  // last blank seen on it
  double width = 0;                            // width of text[start, i)
  double width_to_blank = 0;                   // width of text[start, blank)
  int blanks = 0;
  std::size_t i = 0;
  auto take = [&](std::size_t end, double slack, int gaps) {
    lines.push_back({text.substr(start, end - start), slack, gaps});
  };
  auto restart = [&](std::size_t next) {
    start = i = next;
    blank = std::string_view::npos;
    width = width_to_blank = 0;
    blanks = 0;
  };

  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      take(i, 0, 0);
      restart(i + 1);
      continue;
    }
    if (c == ' ') {
      blank = i;
      width_to_blank = width;
      ++blanks;
    }
    width += widths[c];
    if (width <= max_width) {
      ++i;
      continue;
    }
    if (blank == std::string_view::npos) {
      if (i == start) ++i;
      take(i, 0, 0);
      restart(i);
    } else {
      take(blank, max_width - width_to_blank, blanks - 1);
      restart(blank + 1);
    }
  }
  // The last line, unless a character too wide for any line ended the text.
  if (start < text.size() || lines.empty() || text.back() == '\n') take(i, 0, 0);
  return lines;
}

}  // namespace pdf
