#include "templates/calibration.hpp"

#include <algorithm>
#include <cstdint>

#include "templates/grid_renderer.hpp"

namespace templates {

Blocks CalibrationBlocks(const printer::PrinterConfig& config) {
  const auto [cols, rows] = GridOf(config);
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
