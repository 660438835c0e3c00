#include "pdf_probe.hpp"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace pdf_probe {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Unescape(std::string text) {
  static const std::pair<std::string, std::string> kEntities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
  for (const auto& [entity, replacement] : kEntities) {
    for (std::size_t at = text.find(entity); at != std::string::npos;
         at = text.find(entity, at + replacement.size())) {
      text.replace(at, entity.size(), replacement);
    }
  }
  return text;
}

}  // namespace

CommandResult Run(const std::string& command) {
  CommandResult result;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return result;
  char buffer[65536];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
  const int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

PdfFile::PdfFile(std::string_view bytes) {
  std::string pattern = (std::filesystem::temp_directory_path() / "quorvel-pdf-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  dir_ = pattern;
  path_ = dir_ + "/doc.pdf";
  std::ofstream(path_, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

PdfFile::~PdfFile() {
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

CommandResult PdfFile::Check() const { return Run("qpdf --check '" + path_ + "' 2>&1"); }

std::string PdfFile::Fonts() const { return Run("pdffonts '" + path_ + "' 2>&1").output; }

std::vector<Page> PdfFile::Pages() const {
  const std::string html = Run("pdftotext -bbox '" + path_ + "' - 2>/dev/null").output;
  static const std::regex kPage(R"re(<page width="([0-9.]+)" height="([0-9.]+)">)re");
  std::vector<Page> pages;
  for (std::sregex_iterator it(html.begin(), html.end(), kPage), end; it != end; ++it) {
    pages.push_back({std::stod((*it)[1]), std::stod((*it)[2])});
  }
  return pages;
}

std::vector<Word> PdfFile::Words() const {
  const std::string html = Run("pdftotext -bbox '" + path_ + "' - 2>/dev/null").output;
  static const std::regex kItem(
      R"re(<page |<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>)re");
  std::vector<Word> words;
  int page = 0;
  for (std::sregex_iterator it(html.begin(), html.end(), kItem), end; it != end; ++it) {
    const std::smatch& m = *it;
    if (!m[1].matched) {
      ++page;
      continue;
    }
    words.push_back(
        {page, Unescape(m[5]), std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])});
  }
  return words;
}

std::string PdfFile::Uncompressed() const {
  const std::string out = dir_ + "/qdf.pdf";
  Run("qpdf --qdf --object-streams=disable --normalize-content=n '" + path_ + "' '" + out +
      "' 2>&1");
  return ReadFile(out);
}

}  // namespace pdf_probe
