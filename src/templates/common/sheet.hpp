#pragma once

#include <cstdint>
#include <string_view>

#include "printer/config.hpp"
#include "templates/block.hpp"

namespace common {

// The page a grid document is laid out on. Columns and rows are counted from the
// configured left and top margins, so a document places its texts the same way
// whatever the margins; the blocks keep the order in which they were put.
class Sheet {
 public:
  explicit Sheet(const printer::PrinterConfig& config)
      : left_(config.margin_left), top_(config.margin_top) {}

  // `text` in `size` points at column `col` and row `row` of the sheet.
  void Put(int64_t col, int64_t row, double size, std::string_view text);

  templates::Blocks Take() &&;

 private:
  int64_t left_;
  int64_t top_;
  templates::Blocks blocks_;
};

}  // namespace common
