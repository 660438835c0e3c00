#include "templates/common/date_layouts.hpp"

#include <cstdint>

namespace common {
namespace {

// A parsed date and time of day with the zone offset east of UTC in seconds.
struct DateTime {
  CivilDate date;
  int64_t hour = 0;
  int64_t minute = 0;
  int64_t second = 0;
  bool fraction_is_zero = true;
  int64_t offset_seconds = 0;
};

// Reads fields left to right; any mismatch marks the whole read as failed.
class Cursor {
 public:
  explicit Cursor(std::string_view s) : s_(s) {}

  bool ok() const { return ok_; }
  bool AtEnd() const { return ok_ && pos_ == s_.size(); }
  bool Peek(char c) const { return ok_ && pos_ < s_.size() && s_[pos_] == c; }

  void Expect(char c) {
    if (!Peek(c)) ok_ = false;
    ++pos_;
  }

  // "+" or "-": 1 or -1.
  int64_t Sign() {
    bool negative = Peek('-');
    if (!negative && !Peek('+')) ok_ = false;
    ++pos_;
    return negative ? -1 : 1;
  }

  // Exactly `width` digits.
  int64_t Digits(int width) { return DigitsBetween(width, width); }

  // At least `min` and at most `max` digits, as many as there are.
  int64_t DigitsBetween(int min, int max) {
    int64_t value = 0;
    int count = 0;
    while (ok_ && count < max && pos_ < s_.size() && IsDigit(s_[pos_])) {
      value = value * 10 + (s_[pos_++] - '0');
      ++count;
    }
    if (count < min) ok_ = false;
    return value;
  }

  // "." or "," and one or more digits; true when every digit is 0.
  bool Fraction() {
    ++pos_;
    std::size_t start = pos_;
    bool zero = true;
    while (pos_ < s_.size() && IsDigit(s_[pos_])) zero &= s_[pos_++] == '0';
    if (pos_ == start) ok_ = false;
    return zero;
  }

 private:
  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

  std::string_view s_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

bool IsValidDate(const CivilDate& d) {
  return d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= DaysInMonth(d.year, d.month);
}

bool IsValidTime(const DateTime& t) { return t.hour <= 23 && t.minute <= 59 && t.second <= 59; }

CivilDate YearMonthDay(Cursor& in) {
  CivilDate d;
  d.year = in.Digits(4);
  in.Expect('-');
  d.month = in.Digits(2);
  in.Expect('-');
  d.day = in.Digits(2);
  return d;
}

CivilDate DayMonthYear(Cursor& in, char separator) {
  CivilDate d;
  d.day = in.Digits(2);
  in.Expect(separator);
  d.month = in.Digits(2);
  in.Expect(separator);
  d.year = in.Digits(4);
  return d;
}

// hour:minute:second and the optional fraction of a second.
void TimeOfDay(Cursor& in, DateTime* t) {
  t->hour = in.DigitsBetween(1, 2);
  in.Expect(':');
  t->minute = in.Digits(2);
  in.Expect(':');
  t->second = in.Digits(2);
  if (in.Peek('.') || in.Peek(',')) t->fraction_is_zero = in.Fraction();
}

// "Z" or an offset of sign, hours and minutes such as "-03:00". The offset's two
// digit fields take any value: the offset is never printed, only used to find the
// "no date" instant.
void Zone(Cursor& in, DateTime* t) {
  if (in.Peek('Z')) {
    in.Expect('Z');
    return;
  }
  int64_t sign = in.Sign();
  int64_t hours = in.Digits(2);
  in.Expect(':');
  int64_t minutes = in.Digits(2);
  t->offset_seconds = sign * (hours * 3600 + minutes * 60);
}

std::optional<DateTime> WithZone(std::string_view s) {
  Cursor in(s);
  DateTime t;
  t.date = YearMonthDay(in);
  in.Expect('T');
  TimeOfDay(in, &t);
  Zone(in, &t);
  if (!in.AtEnd()) return std::nullopt;
  return t;
}

std::optional<DateTime> DateOnly(std::string_view s) {
  Cursor in(s);
  DateTime t;
  t.date = YearMonthDay(in);
  if (!in.AtEnd()) return std::nullopt;
  return t;
}

std::optional<DateTime> DateSpaceTime(std::string_view s) {
  Cursor in(s);
  DateTime t;
  t.date = YearMonthDay(in);
  in.Expect(' ');
  TimeOfDay(in, &t);
  if (!in.AtEnd()) return std::nullopt;
  return t;
}

std::optional<DateTime> DayFirst(std::string_view s, char separator) {
  Cursor in(s);
  DateTime t;
  t.date = DayMonthYear(in, separator);
  if (!in.AtEnd()) return std::nullopt;
  return t;
}

// True for exactly 0001-01-01T00:00:00Z, the instant that means "no date".
bool IsZeroInstant(const DateTime& t) {
  if (!t.fraction_is_zero) return false;
  int64_t seconds = DaysSinceYearOne(t.date) * 86400 + t.hour * 3600 + t.minute * 60 + t.second -
                    t.offset_seconds;
  return seconds == 0;
}

}  // namespace

std::optional<CivilDate> ReadDateLayout(std::string_view s) {
  using Reader = std::optional<DateTime> (*)(std::string_view);
  static constexpr Reader kLayouts[] = {
      WithZone,
      DateOnly,
      DateSpaceTime,
      [](std::string_view text) { return DayFirst(text, '-'); },
      [](std::string_view text) { return DayFirst(text, '/'); },
  };
  for (Reader read : kLayouts) {
    auto t = read(s);
    if (t && IsValidDate(t->date) && IsValidTime(*t) && !IsZeroInstant(*t)) return t->date;
  }
  return std::nullopt;
}

}  // namespace common
