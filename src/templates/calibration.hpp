#pragma once

#include "printer/config.hpp"
#include "templates/block.hpp"

namespace templates {

// A checkerboard of "X" marks at the default size over the renderer's grid
// (GridOf) inside the margins: a mark at (margin_left + k, margin_top + j) for
// every even j + k, row by row. 14,300 marks with the fixed 130 x 220
// configuration.
Blocks CalibrationBlocks(const printer::PrinterConfig& config);

}  // namespace templates
