#pragma once

// Block-list checks shared by the tests of the overdue-portfolio forms; fixtures
// and PDF word positions come from the grid documents' test support.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "grid_testing.hpp"
#include "templates/block.hpp"

namespace cvencida {

using grid_testing::Data;
using grid_testing::FixedConfig;

// The "data" member of the request body examples/<name>.
inline json::Value ExampleData(std::string_view name) {
  return grid_testing::ExampleRequest(name)["data"];
}

// The text of the one block at (x, y); "<none>" or "<several>" otherwise.
inline std::string TextAt(const templates::Blocks& blocks, int64_t x, int64_t y) {
  std::string found = "<none>";
  int count = 0;
  for (const auto& b : blocks) {
    if (b.x == x && b.y == y) {
      found = b.text;
      ++count;
    }
  }
  return count > 1 ? "<several>" : found;
}

// A cell and the text expected there.
struct Cell {
  int64_t x;
  int64_t y;
  std::string text;
};

inline void ExpectCells(const templates::Blocks& blocks, const std::vector<Cell>& cells) {
  for (const Cell& c : cells) {
    EXPECT_EQ(TextAt(blocks, c.x, c.y), c.text) << "at (" << c.x << ", " << c.y << ")";
  }
}

}  // namespace cvencida
