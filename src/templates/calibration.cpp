#include "templates/calibration.hpp"

#include <algorithm>
#include <cstdint>

namespace templates {

Blocks calibrationBlocks(const printer::PrinterConfig& config) {
  const int64_t cols = config.GridCols >= 1 ? config.GridCols : 80;
  const int64_t rows = config.GridRows >= 1 ? config.GridRows : 60;
  const int64_t width = std::max<int64_t>(0, cols - config.MarginLeft - config.MarginRight);
  const int64_t height = std::max<int64_t>(0, rows - config.MarginTop - config.MarginBottom);

  Blocks marks;
  for (int64_t j = 0; j < height; ++j) {
    for (int64_t k = j % 2; k < width; k += 2) {
      marks.push_back({config.MarginLeft + k, config.MarginTop + j, "X", 0});
    }
  }
  return marks;
}

}  // namespace templates
