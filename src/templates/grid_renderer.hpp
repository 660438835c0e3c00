#pragma once

#include <string>

#include "base/error.hpp"
#include "printer/config.hpp"
#include "templates/block.hpp"

namespace templates {

// Draws `blocks` on one page of `config.paper_size`, each text in Courier at the
// cell of the grid grid_cols x grid_rows (80 x 60 when not positive) that covers
// the whole page, its baseline at four fifths of the cell's height. Blocks
// outside the grid are skipped with a log line. Fails only when the PDF writer
// does, for instance on an unknown page size.
base::Result<std::string> RenderBlocksPDF(const Blocks& blocks,
                                          const printer::PrinterConfig& config);

}  // namespace templates
