#include "templates/testing/grid_testing.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>

#include "templates/testing/block_lookup.hpp"

namespace templates {

void PrintTo(const Block& block, std::ostream* os) {
  *os << "{" << block.x << ", " << block.y << ", \"" << block.text << "\", " << block.font_size
      << "}";
}

}  // namespace templates

namespace grid_testing {
namespace {

constexpr double kCellWidth = 612.0 / 130.0;
constexpr double kCellHeight = 3.6;
// Words closer than this belong to the same block: a Courier space at 10 points
// is 6 points wide, while blocks on a row stand many columns apart.
constexpr double kWordGap = 8.0;

struct Box {
  std::string text;
  double x_min, y_min, x_max, y_max;
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string UnescapeHtml(std::string s) {
  static const std::pair<const char*, const char*> kEntities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
  for (const auto& [entity, text] : kEntities) {
    for (size_t at = s.find(entity); at != std::string::npos; at = s.find(entity, at + 1)) {
      s.replace(at, std::char_traits<char>::length(entity), text);
    }
  }
  return s;
}

// Runs pdftotext -bbox on `pdf` and returns its word boxes, in points.
std::vector<Box> WordBoxes(const std::string& pdf) {
  std::random_device random;
  std::filesystem::path dir;
  do {
    dir = std::filesystem::temp_directory_path() / ("quorvel-grid-" + std::to_string(random()));
  } while (!std::filesystem::create_directory(dir));
  const std::string pdf_path = (dir / "page.pdf").string();
  const std::string html_path = (dir / "page.html").string();
  std::ofstream(pdf_path, std::ios::binary) << pdf;
  const std::string command = "pdftotext -bbox -f 1 -l 1 " + pdf_path + " " + html_path;
  const int status = std::system(command.c_str());
  const std::string html = ReadFile(html_path);
  std::remove(pdf_path.c_str());
  std::remove(html_path.c_str());
  std::filesystem::remove(dir);
  if (status != 0) {
    ADD_FAILURE() << command << " exited with " << status;
    return {};
  }

  static const std::regex kWord(
      R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
  std::vector<Box> boxes;
  for (std::sregex_iterator it(html.begin(), html.end(), kWord), end; it != end; ++it) {
    const std::smatch& m = *it;
    boxes.push_back(Box{UnescapeHtml(m[5]), std::stod(m[1]), std::stod(m[2]), std::stod(m[3]),
                        std::stod(m[4])});
  }
  return boxes;
}

}  // namespace

json::Value Data(std::string_view json_text) {
  base::Result<json::Document> doc = json::Parse(json_text);
  if (!doc.ok()) {
    ADD_FAILURE() << "bad JSON fixture: " << doc.error().message();
    return json::Value();
  }
  return doc.value().value;
}

json::Value ExampleRequest(std::string_view name) {
  const std::string path = std::string(QUORVEL_SOURCE_DIR) + "/examples/" + std::string(name);
  const std::string text = ReadFile(path);
  if (text.empty()) ADD_FAILURE() << "cannot read " << path;
  return Data(text);
}

json::Value ExampleData(std::string_view name) { return ExampleRequest(name)["data"]; }

printer::PrinterConfig FixedConfig() { return printer::FixedPageConfig(); }

std::vector<PlacedWord> PdfWords(const std::string& pdf) {
  std::vector<PlacedWord> words;
  for (const Box& box : WordBoxes(pdf)) {
    // pdftotext's box runs from Courier's ascender (0.629 of the size above the
    // baseline) to its descender (0.157 below), so the baseline lies a fifth of
    // the box's height above its bottom; each text's baseline is at 0.8 of its cell.
    const double baseline = box.y_max - 0.2 * (box.y_max - box.y_min);
    words.push_back(PlacedWord{box.text, std::lround(box.x_min / kCellWidth),
                               std::lround(baseline / kCellHeight - 0.8), box.x_min, box.x_max});
  }
  return words;
}

std::string TextAtCell(const std::vector<PlacedWord>& words, int64_t column, int64_t row) {
  std::vector<PlacedWord> on_row;
  for (const PlacedWord& word : words) {
    if (word.row == row) on_row.push_back(word);
  }
  std::sort(on_row.begin(), on_row.end(),
            [](const PlacedWord& a, const PlacedWord& b) { return a.x_min < b.x_min; });
  auto it = std::find_if(on_row.begin(), on_row.end(),
                         [&](const PlacedWord& w) { return w.column == column; });
  if (it == on_row.end()) return std::string(kNoBlock);
  std::string text = it->text;
  for (auto next = it + 1; next != on_row.end() && next->x_min - (next - 1)->x_max < kWordGap;
       ++next) {
    text += " " + next->text;
  }
  return text;
}

}  // namespace grid_testing
