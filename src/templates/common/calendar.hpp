#pragma once

#include <cstdint>

// Proleptic Gregorian calendar arithmetic for the date functions.
namespace common {

struct CivilDate {
  int64_t year = 0;
  int64_t month = 0;  // 1 to 12
  int64_t day = 0;    // 1 to 31
};

bool IsLeapYear(int64_t year);

// Days in `month` (1 to 12) of `year`.
int DaysInMonth(int64_t year, int64_t month);

// Days from 1 January of year 1 to the given valid date.
int64_t DaysSinceYearOne(const CivilDate& date);

// The date a calendar makes of fields that may lie outside their ranges: a month
// past 12 carries into the year, a day past the month's end into the next month,
// 0 steps back, and hours, minutes and seconds carry into the day (31 February
// 2024 is 2 March 2024; day 0 of January 2024 is 31 December 2023).
CivilDate NormalizeDate(int64_t year, int64_t month, int64_t day, int64_t hour = 0,
                        int64_t minute = 0, int64_t second = 0);

}  // namespace common
