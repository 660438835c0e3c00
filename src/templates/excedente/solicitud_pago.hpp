#pragma once

#include "json/parse.hpp"
#include "printer/config.hpp"
#include "templates/block.hpp"

namespace excedente {

// The surplus payment request: folio and executive, client, payment destination,
// the table of surplus items (at most 18 rows, all of them counted), totals,
// signature lines and the optional footer. Reads the object "printData" and the
// top-level "footerText"; missing data leaves texts empty, never fails.
templates::Blocks SolicitudPagoBlocks(const json::Value& data,
                                      const printer::PrinterConfig& config);

}  // namespace excedente
