#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace json {

// The deepest nesting of lists and objects Parse accepts, the outermost value
// counting as one level. Documents stay under ten levels; the limit keeps every
// walk over a decoded value (copy, text form, comparison) within a small stack.
constexpr std::size_t kMaxNesting = 64;

// A decoded JSON value. Every number in it is a 64-bit floating-point number.
using Value = nlohmann::json;

struct Document {
  Value value;
  // The top-level object's member names in document order, duplicates kept
  // (empty when the value is not an object). The value holds each name's last
  // occurrence.
  std::vector<std::string> member_order;
};

// Decodes exactly one JSON value, with white space allowed around it (a
// byte-order mark is not white space). Numbers become 64-bit floats (a number
// out of that range is an error); invalid UTF-8 in texts, and an escaped
// surrogate that is not half of a pair, become U+FFFD; a repeated member name
// keeps its last value. Nesting deeper than kMaxNesting levels is an error.
base::Result<Document> Parse(std::string_view text);

// The value of the top-level member matched the way struct fields are matched:
// the last member, in document order, whose name equals `name` without regard to
// letter case. Null when there is none.
const Value* FindMember(const Document& doc, std::string_view name);
// The same member of a document the caller owns, so that its value can be moved out.
Value* FindMember(Document& doc, std::string_view name);

}  // namespace json
