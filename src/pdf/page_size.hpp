#pragma once

#include <optional>
#include <string_view>

namespace pdf {

// A page size in points, portrait.
struct PageSize {
  double width = 0;
  double height = 0;
};

// The size named `name` (Letter, Legal, A3, A4, A5), matched without regard to
// case; none for any other name.
std::optional<PageSize> LookupPageSize(std::string_view name);

}  // namespace pdf
