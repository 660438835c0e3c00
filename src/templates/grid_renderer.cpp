#include "templates/grid_renderer.hpp"

#include <cstdint>

#include "base/log.hpp"
#include "base/log_value.hpp"
#include "pdf/document.hpp"

namespace templates {
namespace {

constexpr int64_t kFallbackCols = 80;
constexpr int64_t kFallbackRows = 60;
constexpr double kDefaultFontSize = 7;
constexpr double kBaselineInCell = 0.8;
// Out-of-bounds blocks logged one by one; the rest are counted in one line.
constexpr int64_t kLoggedOutOfBounds = 5;

}  // namespace

Grid GridOf(const printer::PrinterConfig& config) {
  return {config.grid_cols > 0 ? config.grid_cols : kFallbackCols,
          config.grid_rows > 0 ? config.grid_rows : kFallbackRows};
}

base::Result<std::string> RenderBlocksPDF(const Blocks& blocks,
                                          const printer::PrinterConfig& config) {
  pdf::Document doc(config.paper_size);
  doc.SetMargins(0, 0, 0);
  doc.SetAutoPageBreak(false, 0);
  doc.AddPage();

  const auto [cols, rows] = GridOf(config);
  const double cell_width = doc.PageWidth() / static_cast<double>(cols);
  const double cell_height = doc.PageHeight() / static_cast<double>(rows);

  int64_t out_of_bounds = 0;
  for (const Block& block : blocks) {
    if (block.x < 0 || block.y < 0 || block.x >= cols || block.y >= rows) {
      if (++out_of_bounds <= kLoggedOutOfBounds) {
        base::Logf("pdf block out of bounds x={} y={} grid={}x{} text={}", block.x, block.y, cols,
                   rows, base::QuoteForLog(block.text));
      }
      continue;
    }
    doc.SetFont(pdf::Font::kCourier, pdf::Style::kRegular,
                block.font_size > 0 ? block.font_size : kDefaultFontSize);
    doc.Text(static_cast<double>(block.x) * cell_width,
             (static_cast<double>(block.y) + kBaselineInCell) * cell_height, block.text);
  }
  if (out_of_bounds > kLoggedOutOfBounds) {
    base::Logf("pdf block out of bounds: {} more blocks not logged",
               out_of_bounds - kLoggedOutOfBounds);
  }
  return doc.Output();
}

}  // namespace templates
