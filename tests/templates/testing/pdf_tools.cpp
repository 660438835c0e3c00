#include "templates/testing/pdf_tools.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

namespace pdftools {
namespace {

// One scratch directory per test process, removed when the process ends. Each
// call gets a fresh subdirectory, since callers keep the files they are given.
class ProcessScratch {
 public:
  ProcessScratch() : root_(testing::TempDir() + "pagare-XXXXXX") {
    EXPECT_NE(mkdtemp(root_.data()), nullptr);
  }
  ~ProcessScratch() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  std::string NewDir() {
    std::string dir = root_ + "/" + std::to_string(next_++);
    std::filesystem::create_directory(dir);
    return dir;
  }

 private:
  std::string root_;
  std::atomic<int> next_{0};
};

std::string NewTempDir() {
  static ProcessScratch scratch;
  return scratch.NewDir();
}

std::string WriteFile(std::string_view bytes, const std::string& name) {
  std::string path = NewTempDir() + "/" + name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// Standard output of a shell command built from our own fixed paths.
std::string Run(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  EXPECT_NE(pipe, nullptr) << command;
  if (pipe == nullptr) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

std::string Unescape(std::string s) {
  static const std::pair<const char*, const char*> kEntities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}};
  for (const auto& [entity, text] : kEntities) {
    for (size_t at; (at = s.find(entity)) != std::string::npos;)
      s.replace(at, strlen(entity), text);
  }
  return s;
}

}  // namespace

std::string PdfText(std::string_view pdf) {
  return Run("pdftotext -enc UTF-8 '" + WriteFile(pdf, "doc.pdf") + "' -");
}

std::vector<Word> PdfWords(std::string_view pdf) {
  std::string html = Run("pdftotext -enc UTF-8 -bbox '" + WriteFile(pdf, "doc.pdf") + "' -");
  static const std::regex kTag(
      R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
  std::vector<Word> words;
  int page = 0;
  for (std::sregex_iterator it(html.begin(), html.end(), kTag), end; it != end; ++it) {
    const std::smatch& m = *it;
    if (!m[1].matched) {
      ++page;
      continue;
    }
    words.push_back(Word{page, std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4]),
                         Unescape(m[5])});
  }
  return words;
}

int PageCount(std::string_view pdf) {
  std::string info = Run("pdfinfo '" + WriteFile(pdf, "doc.pdf") + "'");
  std::smatch m;
  return std::regex_search(info, m, std::regex(R"(Pages:\s+(\d+))")) ? std::stoi(m[1]) : 0;
}

int ImageCount(std::string_view pdf) {
  std::istringstream list(Run("pdfimages -list '" + WriteFile(pdf, "doc.pdf") + "'"));
  int images = 0;
  std::string line;
  while (std::getline(list, line)) {
    std::istringstream fields(line);
    std::string page, num, type;
    if (fields >> page >> num >> type && type == "image") ++images;
  }
  return images;
}

std::string RasterisePage(std::string_view pdf, int dpi) {
  std::string path = WriteFile(pdf, "doc.pdf");
  std::string prefix = path.substr(0, path.size() - 4);
  Run("pdftoppm -png -singlefile -f 1 -l 1 -r " + std::to_string(dpi) + " '" + path + "' '" +
      prefix + "'");
  return prefix + ".png";
}

std::vector<std::string> DecodeQrCodes(std::string_view bytes, std::string_view kind) {
  std::vector<std::string> images;
  if (kind == "pdf") {
    std::string path = WriteFile(bytes, "doc.pdf");
    std::filesystem::path dir = std::filesystem::path(path).parent_path();
    Run("pdftoppm -png -r 150 '" + path + "' '" + (dir / "page").string() + "'");
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      if (entry.path().extension() == ".png") images.push_back(entry.path().string());
    }
    std::sort(images.begin(), images.end());
  } else {
    images.push_back(WriteFile(bytes, "code.png"));
  }
  // In binary mode zbarimg prints a code's bytes exactly as encoded, with no
  // guess at their character set and no separator: one image at a time, then.
  std::vector<std::string> codes;
  for (const std::string& image : images) {
    std::string code = Run("zbarimg --quiet --raw -Sbinary '" + image + "' 2>/dev/null");
    if (!code.empty()) codes.push_back(code);
  }
  return codes;
}

std::vector<Line> GroupLines(const std::vector<Word>& words) {
  // Words of one line share their box's bottom; round it to merge float noise.
  std::map<std::pair<int, long>, std::vector<const Word*>> rows;
  for (const Word& w : words) rows[{w.page, std::lround(w.y_max * 10)}].push_back(&w);
  std::vector<Line> lines;
  for (auto& [key, row] : rows) {
    std::sort(row.begin(), row.end(),
              [](const Word* a, const Word* b) { return a->x_min < b->x_min; });
    Line line{key.first, row.front()->y_max, row.front()->x_min, row.back()->x_max, ""};
    for (const Word* w : row) line.text += (line.text.empty() ? "" : " ") + w->text;
    lines.push_back(line);
  }
  return lines;
}

}  // namespace pdftools
