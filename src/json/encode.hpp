#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace json {

// `s` as a JSON string literal, quotes included: quote and backslash escaped,
// \n \r \t as such, other control characters as \u00XX, the characters < > & and
// U+2028, U+2029 as \u003c \u003e \u0026 \u2028 \u2029, invalid UTF-8 as \ufffd.
std::string EncodeString(std::string_view s);

// A JSON list of texts, compact: ["a","b"].
std::string EncodeStringList(const std::vector<std::string>& items);

}  // namespace json
