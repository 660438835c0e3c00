#pragma once

#include <string>
#include <string_view>

namespace dvalorado {

// The amount in figures followed by its words in parentheses, "$ 1.500.000 (un
// millón quinientos mil PESOS CHILENOS)"; the figures alone, untrimmed, when
// there are no words.
std::string AmountLine(std::string_view amount_text, std::string_view words);

}  // namespace dvalorado
