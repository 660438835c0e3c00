#pragma once

#include <string>
#include <string_view>

namespace pdf {

// Converts UTF-8 text to Windows code page 1252, character by character:
// characters below U+0080 keep their byte, the characters the code page holds
// become its bytes ("é" E9, "€" 80, "–" 96), and every other character,
// including the C1 controls U+0080..U+009F and invalid bytes, becomes ".".
std::string ToCp1252(std::string_view utf8);

}  // namespace pdf
