#pragma once

#include <string>
#include <string_view>

namespace common {

// "5 de MARZO de 2024" from a date text in one of the accepted layouts; the
// trimmed input when it cannot be read.
std::string FechaEscrita(std::string_view s);

// "05/03/2024" from a date text; the trimmed input when it cannot be read.
std::string FormatDateSlash(std::string_view s);

}  // namespace common
