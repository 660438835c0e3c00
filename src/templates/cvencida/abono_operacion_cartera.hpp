#pragma once

#include "json/parse.hpp"
#include "printer/config.hpp"
#include "templates/block.hpp"

namespace cvencida {

// The voucher "Abono a operación en cartera": the client's, the operation's and the
// payment's data on the left, the breakdown of the amount paid on the right. Always
// 42 blocks; missing or unreadable data only leaves texts empty or amounts at 0.
templates::Blocks AbonoOperacionCarteraBlocks(const json::Value& data,
                                              const printer::PrinterConfig& config);

}  // namespace cvencida
