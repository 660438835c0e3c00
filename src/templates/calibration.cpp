#include "templates/calibration.hpp"

#include <algorithm>
#include <cstdint>

namespace templates {

Blocks CalibrationBlocks(const printer::PrinterConfig& config) {
  const int64_t cols = config.grid_cols >= 1 ? config.grid_cols : 80;
  const int64_t rows = config.grid_rows >= 1 ? config.grid_rows : 60;
  const int64_t width = std::max<int64_t>(0, cols - config.margin_left - config.margin_right);
  const int64_t height = std::max<int64_t>(0, rows - config.margin_top - config.margin_bottom);

  Blocks marks;
  for (int64_t j = 0; j < height; ++j) {
    for (int64_t k = j % 2; k < width; k += 2) {
      marks.push_back({config.margin_left + k, config.margin_top + j, "X", 0});
    }
  }
  return marks;
}

}  // namespace templates
