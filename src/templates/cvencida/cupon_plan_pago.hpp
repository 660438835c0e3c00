#pragma once

#include "json/parse.hpp"
#include "printer/config.hpp"
#include "templates/block.hpp"

namespace cvencida {

// The "Cupón de plan de pago": the client's and the plan's data on the left, the
// plan's totals, the amount paid now and the client's signature on the right.
// Always 38 blocks; every figure is a value of the request, formatted.
templates::Blocks CuponPlanPagoBlocks(const json::Value& data,
                                      const printer::PrinterConfig& config);

}  // namespace cvencida
