#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace templates {

// One text at one cell of the character grid laid over the page.
struct Block {
  int64_t x = 0;         // column of the first character, 0 at the left edge
  int64_t y = 0;         // row, 0 at the top edge
  std::string text;      // UTF-8, drawn on one line, never wrapped or cut
  double font_size = 0;  // points; 0 or less means 7

  bool operator==(const Block&) const = default;
};

using Blocks = std::vector<Block>;

}  // namespace templates
