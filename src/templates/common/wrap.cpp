#include "templates/common/wrap.hpp"

#include "base/unicode.hpp"

namespace common {
namespace {

// Line breaks as line feeds only: "\r\n" first, then any lone "\r".
std::string UnifyLineBreaks(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\r') {
      out += s[i];
      continue;
    }
    out += '\n';
    if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
  }
  return out;
}

std::vector<std::string_view> SplitLines(std::string_view s) {
  std::vector<std::string_view> lines;
  while (true) {
    std::size_t lf = s.find('\n');
    lines.push_back(s.substr(0, lf));
    if (lf == std::string_view::npos) return lines;
    s.remove_prefix(lf + 1);
  }
}

int64_t Length(std::string_view s) { return static_cast<int64_t>(base::RuneCount(s)); }

// Cuts one paragraph into pieces of `width` characters, the last one shorter
// (and empty only for an empty paragraph).
void CutParagraph(std::string_view paragraph, int64_t width, std::vector<std::string>* lines) {
  std::size_t start = 0;
  std::size_t pos = 0;
  int64_t count = 0;
  while (pos < paragraph.size()) {
    if (count == width) {
      lines->emplace_back(paragraph.substr(start, pos - start));
      start = pos;
      count = 0;
    }
    base::DecodeRune(paragraph, &pos);
    ++count;
  }
  lines->emplace_back(paragraph.substr(start));
}

std::vector<std::string_view> SplitWords(std::string_view s) {
  std::vector<std::string_view> words;
  std::size_t pos = 0;
  std::size_t word_start = std::string_view::npos;
  while (pos < s.size()) {
    std::size_t start = pos;
    bool space = base::IsSpace(base::DecodeRune(s, &pos));
    if (space && word_start != std::string_view::npos) {
      words.push_back(s.substr(word_start, start - word_start));
      word_start = std::string_view::npos;
    } else if (!space && word_start == std::string_view::npos) {
      word_start = start;
    }
  }
  if (word_start != std::string_view::npos) words.push_back(s.substr(word_start));
  return words;
}

// Starts a new current line with `word`, first emitting the full-width pieces of
// a word longer than the line.
std::string StartLine(std::string_view word, int64_t width, std::vector<std::string>* lines) {
  std::vector<std::string> pieces;
  CutParagraph(word, width, &pieces);
  std::string last = std::move(pieces.back());
  pieces.pop_back();
  for (auto& piece : pieces) lines->push_back(std::move(piece));
  return last;
}

void WrapParagraph(std::string_view paragraph, int64_t width, std::vector<std::string>* lines) {
  std::vector<std::string_view> words = SplitWords(paragraph);
  if (words.empty()) {
    lines->emplace_back();
    return;
  }
  std::string line = StartLine(words.front(), width, lines);
  int64_t line_length = Length(line);
  for (std::size_t i = 1; i < words.size(); ++i) {
    int64_t word_length = Length(words[i]);
    if (line_length + 1 + word_length > width) {
      lines->push_back(std::move(line));
      line = StartLine(words[i], width, lines);
      line_length = Length(line);
    } else {
      line += ' ';
      line += words[i];
      line_length += 1 + word_length;
    }
  }
  lines->push_back(std::move(line));
}

}  // namespace

std::vector<std::string> WrapAnywhere(std::string_view s, int64_t width) {
  std::string text = UnifyLineBreaks(s);
  if (width <= 0) return {text};
  std::vector<std::string> lines;
  for (std::string_view paragraph : SplitLines(text)) CutParagraph(paragraph, width, &lines);
  return lines;
}

std::vector<std::string> WrapWords(std::string_view s, int64_t width) {
  std::string text = UnifyLineBreaks(s);
  if (width <= 0) return {text};
  std::vector<std::string> lines;
  for (std::string_view paragraph : SplitLines(text)) WrapParagraph(paragraph, width, &lines);
  return lines;
}

}  // namespace common
