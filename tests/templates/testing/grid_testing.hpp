#pragma once

// Helpers for the tests of grid documents: request data from JSON text, the
// fixed page configuration, readable blocks in failure messages, and the words
// of a rendered PDF with the grid cell each one starts in.

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "json/parse.hpp"
#include "printer/config.hpp"
#include "templates/block.hpp"

namespace templates {
void PrintTo(const Block& block, std::ostream* os);
}  // namespace templates

namespace grid_testing {

// The decoded JSON text; the test fails (and gives null) when it does not parse.
json::Value Data(std::string_view json_text);

// The whole request body of examples/<name>.
json::Value ExampleRequest(std::string_view name);

// The "data" member of the request body examples/<name>.
json::Value ExampleData(std::string_view name);

// Letter, 130 by 220 cells, no margins.
printer::PrinterConfig FixedConfig();

// One word of a PDF page as pdftotext places it, with the grid cell where it starts.
struct PlacedWord {
  std::string text;
  int64_t column = 0;
  int64_t row = 0;
  double x_min = 0;  // points from the left edge
  double x_max = 0;
};

// The words of the first page of `pdf`, in pdftotext's reading order.
std::vector<PlacedWord> PdfWords(const std::string& pdf);

// The words that start the line at (column, row), joined by single spaces: the
// word starting in that cell and the words that follow it on the same row;
// kNoBlock when no word starts there.
std::string TextAtCell(const std::vector<PlacedWord>& words, int64_t column, int64_t row);

}  // namespace grid_testing
