#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "templates/common/data_view.hpp"
#include "templates/common/sheet.hpp"

namespace cvencida {

// Point sizes of the three kinds of text on the overdue-portfolio forms.
inline constexpr double kTitleSize = 9;
inline constexpr double kHeadingSize = 8;
inline constexpr double kTextSize = 7;

// Rows from one line of a list to the next.
inline constexpr int64_t kLineStep = 3;

// The columns where the left half and the right half begin.
inline constexpr int64_t kLeftCol = 2;
inline constexpr int64_t kRightCol = 70;

inline constexpr std::string_view kCashBox = "[ ] Efectivo";
inline constexpr std::string_view kDocumentBox = "[ ] Documento";

// A label and its value, printed on one row in two columns.
struct Line {
  std::string label;
  std::string value;
};

using common::Sheet;

// Each line's label at `label_col`, then its value at `value_col`, in 7 points;
// the first line on `first_row`, each next one kLineStep rows lower. Returns the
// row where a next line would go (`first_row` when there are none).
int64_t PutLines(Sheet& sheet, int64_t label_col, int64_t value_col, int64_t first_row,
                 const std::vector<Line>& lines);

// The form's title at the top left, in 9 points.
void PutTitle(Sheet& sheet, std::string_view title);

// A section of the left half: its 8-point heading on `row`, then its lines from
// kLineStep rows below, labels under the heading and values at `value_col`.
void PutSection(Sheet& sheet, std::string_view heading, int64_t row, int64_t value_col,
                const std::vector<Line>& lines);

// "Datos del cliente" on row 8 with the client's name ("nombreCliente") and
// identity number ("cedulaCliente").
void PutClientSection(Sheet& sheet, const common::DataView& data, int64_t value_col);

// The right-hand breakdown: `heading` at column 70 and "Monto (symbol)" at
// `amount_col` on row 8, then `lines` from row 11 in the same two columns.
void PutBreakdown(Sheet& sheet, std::string_view heading, std::string_view symbol,
                  int64_t amount_col, const std::vector<Line>& lines);

// A rule of 45 underscores at (`col`, `row`) with "Firma cliente" beneath its
// middle, 18 columns in and 3 rows down.
void PutSignatureLine(Sheet& sheet, int64_t col, int64_t row);

// The tick boxes for the means of payment side by side on `row` (columns 2 and
// 20), and the client's signature line 9 rows below them.
void PutPaymentBoxesAndSignature(Sheet& sheet, int64_t row);

}  // namespace cvencida
