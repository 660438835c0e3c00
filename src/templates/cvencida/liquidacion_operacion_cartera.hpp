#pragma once

#include "json/parse.hpp"
#include "printer/config.hpp"
#include "templates/block.hpp"

namespace cvencida {

// The page "Liquidación de operaciones en cartera": the client's data, the list of
// operations settled (at most 15 rows; the sections below it move down with it) and
// the settlement's data on the left, the breakdown and the total on the right.
// 42 blocks plus 2 per operation row; missing data only leaves texts empty.
templates::Blocks LiquidacionOperacionCarteraBlocks(const json::Value& data,
                                                    const printer::PrinterConfig& config);

}  // namespace cvencida
