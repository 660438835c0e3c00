#pragma once

#include <optional>
#include <string_view>

#include "templates/common/calendar.hpp"

namespace common {

// Reads the whole of `s` as one of the accepted date layouts, tried in order:
//   2024-03-05T14:30:00.250-03:00 or with Z (the fraction optional),
//   2024-03-05, 2024-03-05 14:30:00, 05-03-2024, 05/03/2024.
// Years have four digits; months, days, minutes and seconds two; hours one or two;
// a fraction of a second ("." or "," and digits) may follow the seconds. Every
// field must lie in its range and the day must exist. The date is the one written
// in the text, whatever its zone. nullopt when no layout reads the text, and for
// the instant 0001-01-01T00:00:00Z, which stands for no date at all.
std::optional<CivilDate> ReadDateLayout(std::string_view s);

}  // namespace common
