#pragma once

#include <memory>

#include "printer/config.hpp"
#include "templates/block.hpp"

namespace templates {

// The calibration marks of CalibrationBlocks(config), built once for a page
// configuration (grid and margins) and shared by every page drawn with it; a
// request with another configuration builds and keeps that one's instead. Safe
// from any thread.
std::shared_ptr<const Blocks> SharedCalibrationBlocks(const printer::PrinterConfig& config);

}  // namespace templates
