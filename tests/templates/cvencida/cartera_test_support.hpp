#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "json/parse.hpp"
#include "printer/config.hpp"
#include "templates/block.hpp"

namespace templates {

inline void PrintTo(const Block& b, std::ostream* os) {
  *os << "{" << b.X << ", " << b.Y << ", \"" << b.Text << "\", " << b.FontSize << "}";
}

}  // namespace templates

namespace cvencida {

// The page every form is laid out on: Letter, 130 by 220 cells, no margins.
inline printer::PrinterConfig FixedConfig() {
  printer::PrinterConfig config;
  config.Copies = 1;
  config.GridCols = 130;
  config.GridRows = 220;
  config.PaperSize = "Letter";
  return config;
}

inline json::Value Data(std::string_view text) {
  auto doc = json::Parse(text);
  EXPECT_TRUE(doc.ok()) << doc.error().message() << " in " << text;
  return doc.ok() ? doc.value().value : json::Value::object();
}

// A whole request body from examples/.
inline json::Value ExampleBody(const std::string& name) {
  std::ifstream in(std::string(QUORVEL_SOURCE_DIR) + "/examples/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return Data(text.str());
}

// The text of the one block at (x, y); "<none>" or "<several>" otherwise.
inline std::string TextAt(const templates::Blocks& blocks, int64_t x, int64_t y) {
  std::string found = "<none>";
  int count = 0;
  for (const auto& b : blocks) {
    if (b.X == x && b.Y == y) {
      found = b.Text;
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
