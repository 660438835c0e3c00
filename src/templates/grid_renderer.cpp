#include "templates/grid_renderer.hpp"

#include <cstdint>

#include "base/log.hpp"
#include "base/quote.hpp"
#include "pdf/document.hpp"

namespace templates {
namespace {

constexpr int64_t kFallbackCols = 80;
constexpr int64_t kFallbackRows = 60;
constexpr double kDefaultFontSize = 7;
constexpr double kBaselineInCell = 0.8;

}  // namespace

base::Result<std::string> renderBlocksPDF(const Blocks& blocks,
                                          const printer::PrinterConfig& config) {
  pdf::Document doc(config.PaperSize);
  doc.SetMargins(0, 0, 0);
  doc.SetAutoPageBreak(false, 0);
  doc.AddPage();

  const int64_t cols = config.GridCols > 0 ? config.GridCols : kFallbackCols;
  const int64_t rows = config.GridRows > 0 ? config.GridRows : kFallbackRows;
  const double cell_width = doc.PageWidth() / static_cast<double>(cols);
  const double cell_height = doc.PageHeight() / static_cast<double>(rows);

  for (const Block& block : blocks) {
    if (block.X < 0 || block.Y < 0 || block.X >= cols || block.Y >= rows) {
      base::Logf("pdf block out of bounds x={} y={} grid={}x{} text={}", block.X, block.Y, cols,
                 rows, base::Quote(block.Text));
      continue;
    }
    doc.SetFont(pdf::Font::kCourier, pdf::Style::kRegular,
                block.FontSize > 0 ? block.FontSize : kDefaultFontSize);
    doc.Text(static_cast<double>(block.X) * cell_width,
             (static_cast<double>(block.Y) + kBaselineInCell) * cell_height, block.Text);
  }
  return doc.Output();
}

}  // namespace templates
