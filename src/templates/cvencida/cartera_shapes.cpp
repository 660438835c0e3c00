#include "templates/cvencida/cartera_shapes.hpp"

#include <utility>

namespace cvencida {
namespace {

constexpr int64_t kTitleRow = 2;
constexpr int64_t kClientRow = 8;
constexpr int64_t kBreakdownRow = 8;
constexpr int64_t kSignatureWidth = 45;

}  // namespace

int64_t PutLines(Sheet& sheet, int64_t label_col, int64_t value_col, int64_t first_row,
                 const std::vector<Line>& lines) {
  int64_t row = first_row;
  for (const Line& line : lines) {
    sheet.Put(label_col, row, kTextSize, line.label);
    sheet.Put(value_col, row, kTextSize, line.value);
    row += kLineStep;
  }
  return row;
}

void PutTitle(Sheet& sheet, std::string_view title) {
  sheet.Put(kLeftCol, kTitleRow, kTitleSize, title);
}

void PutSection(Sheet& sheet, std::string_view heading, int64_t row, int64_t value_col,
                const std::vector<Line>& lines) {
  sheet.Put(kLeftCol, row, kHeadingSize, heading);
  PutLines(sheet, kLeftCol, value_col, row + kLineStep, lines);
}

void PutClientSection(Sheet& sheet, const common::DataView& data, int64_t value_col) {
  PutSection(sheet, "Datos del cliente", kClientRow, value_col,
             {{"Nombre", data.TextAt("nombreCliente")},
              {"Cédula de identidad", data.TextAt("cedulaCliente")}});
}

void PutBreakdown(Sheet& sheet, std::string_view heading, std::string_view symbol,
                  int64_t amount_col, const std::vector<Line>& lines) {
  const std::string amount_heading = "Monto (" + std::string(symbol) + ")";
  PutLines(sheet, kRightCol, amount_col, kBreakdownRow, {{std::string(heading), amount_heading}});
  PutLines(sheet, kRightCol, amount_col, kBreakdownRow + kLineStep, lines);
}

void PutSignatureLine(Sheet& sheet, int64_t col, int64_t row) {
  sheet.Put(col, row, kTextSize, std::string(kSignatureWidth, '_'));
  sheet.Put(col + 18, row + 3, kTextSize, "Firma cliente");
}

void PutPaymentBoxesAndSignature(Sheet& sheet, int64_t row) {
  sheet.Put(kLeftCol, row, kTextSize, kCashBox);
  sheet.Put(20, row, kTextSize, kDocumentBox);
  PutSignatureLine(sheet, kLeftCol, row + 9);
}

}  // namespace cvencida
