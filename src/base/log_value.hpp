#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace base {

// The most bytes of a value from outside (a request, the environment) that one
// log line shows, so that a huge value cannot flood the log.
constexpr std::size_t kLoggedValueLimit = 200;

// `text` when it holds at most `limit` bytes. Otherwise its first bytes, cut
// before `limit` at the start of a UTF-8 character, followed by the mark
// "…(N more bytes)" saying how many bytes were left out.
std::string CutForLog(std::string_view text, std::size_t limit = kLoggedValueLimit);

// CutForLog(text) between double quotes, as Quote writes it.
std::string QuoteForLog(std::string_view text);

}  // namespace base
