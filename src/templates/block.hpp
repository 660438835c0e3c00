#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace templates {

// One text at one cell of the character grid laid over the page.
struct Block {
  int64_t X = 0;        // column of the first character, 0 at the left edge
  int64_t Y = 0;        // row, 0 at the top edge
  std::string Text;     // UTF-8, drawn on one line, never wrapped or cut
  double FontSize = 0;  // points; 0 or less means 7

  bool operator==(const Block&) const = default;
};

using Blocks = std::vector<Block>;

}  // namespace templates
