#include "templates/dvalorado/amount_line.hpp"

#include "base/unicode.hpp"

namespace dvalorado {

std::string AmountLine(std::string_view amount_text, std::string_view words) {
  if (words.empty()) return std::string(amount_text);
  std::string line(base::TrimSpace(amount_text));
  line += " (";
  line += words;
  line += ")";
  return line;
}

}  // namespace dvalorado
