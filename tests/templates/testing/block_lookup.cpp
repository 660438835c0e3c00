#include "templates/testing/block_lookup.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

namespace grid_testing {
namespace {

// The text of the single block `match` accepts; kNoBlock or kSeveralBlocks otherwise.
template <typename Match>
std::string OnlyText(const templates::Blocks& blocks, Match match) {
  const auto count = std::ranges::count_if(blocks, match);
  if (count == 0) return std::string(kNoBlock);
  if (count > 1) return std::string(kSeveralBlocks);
  return std::ranges::find_if(blocks, match)->text;
}

}  // namespace

std::string TextAt(const templates::Blocks& blocks, int64_t x, int64_t y) {
  return OnlyText(blocks, [&](const templates::Block& b) { return b.x == x && b.y == y; });
}

templates::Block BlockOnRow(const templates::Blocks& blocks, int64_t y) {
  auto on_row = [&](const templates::Block& b) { return b.y == y; };
  if (std::ranges::count_if(blocks, on_row) == 1) return *std::ranges::find_if(blocks, on_row);
  return {.x = -1, .y = y, .text = OnlyText(blocks, on_row)};
}

templates::Blocks BlocksOnRow(const templates::Blocks& blocks, int64_t y) {
  templates::Blocks on_row;
  std::ranges::copy_if(blocks, std::back_inserter(on_row),
                       [&](const templates::Block& b) { return b.y == y; });
  return on_row;
}

templates::Blocks BlocksFrom(const templates::Blocks& blocks, std::string_view prefix) {
  auto first = std::ranges::find_if(
      blocks, [&](const templates::Block& b) { return b.text.starts_with(prefix); });
  return templates::Blocks(first, blocks.end());
}

void ExpectCells(const templates::Blocks& blocks, const std::vector<Cell>& cells) {
  for (const Cell& c : cells) {
    EXPECT_EQ(TextAt(blocks, c.x, c.y), c.text) << "at (" << c.x << ", " << c.y << ")";
  }
}

}  // namespace grid_testing
