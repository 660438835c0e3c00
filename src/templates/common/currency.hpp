#pragma once

#include <string>

#include "templates/common/value.hpp"

namespace common {

// "CLP", "UF" or "USD" for a document's data object; "CLP" when nothing says.
std::string ResolveCurrencyCode(const Value& object);

}  // namespace common
