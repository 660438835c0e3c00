#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace common {

// Lines of at most `width` characters (code points), broken at any character.
std::vector<std::string> WrapAnywhere(std::string_view s, int64_t width);

// Lines of at most `width` characters, broken between words where possible.
std::vector<std::string> WrapWords(std::string_view s, int64_t width);

}  // namespace common
