#include "templates/common/dates.hpp"

#include <fmt/format.h>

#include <optional>

#include "base/unicode.hpp"
#include "templates/common/date_layouts.hpp"
#include "templates/common/numbers.hpp"

namespace common {
namespace {

constexpr std::string_view kMonthNames[] = {"ENERO",      "FEBRERO", "MARZO",     "ABRIL",
                                            "MAYO",       "JUNIO",   "JULIO",     "AGOSTO",
                                            "SEPTIEMBRE", "OCTUBRE", "NOVIEMBRE", "DICIEMBRE"};

int64_t Field(std::string_view digits, std::size_t pos, std::size_t width) {
  int64_t value = 0;
  for (char c : digits.substr(pos, width)) value = value * 10 + (c - '0');
  return value;
}

// The compact all-digit forms ddmmyyyy and ddmmyyyyhhmmss, whose fields are not
// checked but carried over as a calendar does; nullopt for other texts.
std::optional<CivilDate> ReadCompactDate(std::string_view s) {
  if ((s.size() != 14 && s.size() != 8) || !IsAllDigits(s)) return std::nullopt;
  int64_t day = Field(s, 0, 2);
  int64_t month = Field(s, 2, 2);
  int64_t year = Field(s, 4, 4);
  if (s.size() == 8) return NormalizeDate(year, month, day);
  return NormalizeDate(year, month, day, Field(s, 8, 2), Field(s, 10, 2), Field(s, 12, 2));
}

}  // namespace

std::string FechaEscrita(std::string_view s) {
  s = base::TrimSpace(s);
  if (s.empty()) return "";
  auto date = ReadCompactDate(s);
  if (!date) date = ReadDateLayout(s);
  if (!date) return std::string(s);
  return fmt::format("{} de {} de {}", date->day, kMonthNames[date->month - 1], date->year);
}

std::string FormatDateSlash(std::string_view s) {
  s = base::TrimSpace(s);
  if (s.empty()) return "";
  // Eight leading digits are taken as ddmmyyyy as they stand, unchecked.
  if (s.size() >= 8 && IsAllDigits(s.substr(0, 8))) {
    return fmt::format("{}/{}/{}", s.substr(0, 2), s.substr(2, 2), s.substr(4, 4));
  }
  auto date = ReadDateLayout(s);
  if (!date) return std::string(s);
  return fmt::format("{:02}/{:02}/{:04}", date->day, date->month, date->year);
}

}  // namespace common
