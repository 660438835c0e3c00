#pragma once

// Finding the blocks of a laid-out grid document by the cell they start in, by
// their row or by their text, so that a test names what it looks at rather than
// where it happens to be in the list.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "templates/block.hpp"

namespace grid_testing {

// What the lookups give in place of a text when no block matches, and when more
// than one does.
inline constexpr char kNoBlock[] = "<no block>";
inline constexpr char kSeveralBlocks[] = "<several blocks>";

// The text of the one block that starts at (x, y); kNoBlock or kSeveralBlocks
// otherwise.
std::string TextAt(const templates::Blocks& blocks, int64_t x, int64_t y);

// The one block on row `y`; otherwise a block at column -1 of that row whose
// text is kNoBlock or kSeveralBlocks.
templates::Block BlockOnRow(const templates::Blocks& blocks, int64_t y);

// Every block on row `y`, in list order.
templates::Blocks BlocksOnRow(const templates::Blocks& blocks, int64_t y);

// The blocks from the first one whose text starts with `prefix` to the end of the
// list; none when no text starts so.
templates::Blocks BlocksFrom(const templates::Blocks& blocks, std::string_view prefix);

// A cell and the text expected there.
struct Cell {
  int64_t x;
  int64_t y;
  std::string text;
};

// Expects TextAt(blocks, x, y) to be the cell's text, for every cell.
void ExpectCells(const templates::Blocks& blocks, const std::vector<Cell>& cells);

}  // namespace grid_testing
