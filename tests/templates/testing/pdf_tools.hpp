#pragma once

#include <string>
#include <string_view>
#include <vector>

// Reading rendered documents back with the poppler and zbar command-line tools.
namespace pdftools {

// One word of a page as pdftotext places it, in points from the page's top left.
struct Word {
  int page = 0;  // from 1
  double x_min = 0, y_min = 0, x_max = 0, y_max = 0;
  std::string text;
};

// The text of every page, in reading order.
std::string PdfText(std::string_view pdf);

// Every word with its box, page by page.
std::vector<Word> PdfWords(std::string_view pdf);

int PageCount(std::string_view pdf);

// Number of images drawn on the pages (soft masks not counted).
int ImageCount(std::string_view pdf);

// The texts of the QR codes found in a "pdf" (every page rasterised) or a "png".
std::vector<std::string> DecodeQrCodes(std::string_view bytes, std::string_view kind);

// The first page rasterised at `dpi` as a PNG file; returns its path.
std::string RasterisePage(std::string_view pdf, int dpi);

// Lines of words that share a baseline on one page, left to right.
struct Line {
  int page = 0;
  double y_max = 0;
  double x_min = 0, x_max = 0;
  std::string text;
};
std::vector<Line> GroupLines(const std::vector<Word>& words);

}  // namespace pdftools
