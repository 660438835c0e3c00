#include "base/log_value.hpp"

#include <fmt/format.h>

#include "base/quote.hpp"

namespace base {
namespace {

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::string CutForLog(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return std::string(text);
  // A character is at most four bytes: step back over at most three of its
  // continuation bytes, so that a text of stray continuation bytes is still cut.
  std::size_t cut = limit;
  for (int step = 0; step < 3 && cut > 0 && IsContinuationByte(text[cut]); ++step) --cut;
  return fmt::format("{}…({} more bytes)", text.substr(0, cut), text.size() - cut);
}

std::string QuoteForLog(std::string_view text) { return Quote(CutForLog(text)); }

}  // namespace base
