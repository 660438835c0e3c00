#pragma once

#include <array>
#include <string_view>
#include <vector>

namespace pdf {

// Advance widths of the 256 byte values of a single-byte font, in thousandths of
// the font size.
using GlyphWidths = std::array<int, 256>;

// One line of a broken paragraph.
struct BrokenLine {
  std::string_view text;
  // For a line ended at a blank: the room left on the line and the number of
  // blanks inside it, so that justifying widens each blank by slack / gaps.
  // Both 0 for a paragraph's last line and for a word broken inside.
  double slack = 0;
  int gaps = 0;
};

// Breaks single-byte `text` into lines no wider than `max_width` (in the units
// of `widths`): at the last blank that fits (the blank itself is dropped),
// inside a word that is wider than a line (at least one character per line),
// and at every "\n". A final "\n" adds no empty line.
std::vector<BrokenLine> BreakLines(std::string_view text, double max_width,
                                   const GlyphWidths& widths);

}  // namespace pdf
