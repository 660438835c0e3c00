#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace base {

// `s` between double quotes, as log lines show texts: quote and backslash
// escaped, printable characters kept, \a \b \f \n \r \t \v as such, other control
// characters and invalid UTF-8 bytes as \xNN, other non-printable characters as
// \uNNNN or \UNNNNNNNN (lower-case hexadecimal).
std::string Quote(std::string_view s);

// A list of texts as "[a b c]", the items separated by blanks.
std::string JoinBracketed(const std::vector<std::string>& items);

}  // namespace base
