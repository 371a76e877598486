/*
 * Parses a date-time strictly from left to right and turns it into UTC seconds. The reader holds
 * one position that moves only on a successful match, so each check in the parser depends on those
 * before it having consumed their part. Once all fields have passed their range checks, the date
 * becomes a day count, the time is added and the offset subtracted.
 */
#include "update/rfc3339.h"

namespace tessarine {
namespace {

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  std::optional<int> digits(std::size_t count) {
    // The position never passes the end of the text, so this subtraction cannot wrap.
    if (text_.size() - at_ < count) return std::nullopt;
    int value = 0;
    for (std::size_t i = 0; i < count; ++i) {
      char c = text_[at_ + i];
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + (c - '0');
    }
    at_ += count;
    return value;
  }
  // Consumes one character if it is among the choices; it does not match the choices as a whole
  // string.
  bool take(std::string_view choices) {
    if (at_ >= text_.size() || choices.find(text_[at_]) == std::string_view::npos) return false;
    ++at_;
    return true;
  }
  char peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
  bool atEnd() const { return at_ == text_.size(); }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
  constexpr int DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeapYear(year) ? 29 : DAYS[month - 1];
}

// Days from 1970-01-01 to the given civil date (proleptic Gregorian calendar).
std::int64_t daysFromCivil(int year, int month, int day) {
  // Counting January and February as the end of the previous year puts the leap day last in the
  // year. For 1970-01-01 the year becomes 1969, with era 4, year of era 369 and day of year 306.
  // The day of era is 135080, and 584388 + 135080 - 719468 gives 0.
  year -= month <= 2;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t yearOfEra = year - era * 400;
  const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

}  // namespace

Result<std::int64_t> parseRfc3339(std::string_view text) {
  Reader in(text);
  auto year = in.digits(4);
  if (!year || !in.take("-")) return Failure{"the year is not of the form YYYY-"};
  auto month = in.digits(2);
  if (!month || *month < 1 || *month > 12 || !in.take("-")) return Failure{"the month is out of range"};
  auto day = in.digits(2);
  if (!day || *day < 1 || *day > daysInMonth(*year, *month)) return Failure{"the day is out of range"};
  if (!in.take("Tt ")) return Failure{"a time must follow the date"};
  auto hour = in.digits(2);
  if (!hour || *hour > 23 || !in.take(":")) return Failure{"the hour is out of range"};
  auto minute = in.digits(2);
  if (!minute || *minute > 59 || !in.take(":")) return Failure{"the minute is out of range"};
  auto second = in.digits(2);
  if (!second || *second > 60) return Failure{"the second is out of range"};
  if (in.take(".")) {
    if (!in.digits(1)) return Failure{"the fraction of a second has no digits"};
    // The test is whether a digit was present, not its value, so a zero does not end the loop.
    while (in.digits(1)) {
    }
  }
  int offsetMinutes = 0;
  if (!in.take("Zz")) {
    // The sign is read before take moves past it.
    char sign = in.peek();
    if (!in.take("+-")) return Failure{"the UTC offset is missing"};
    auto offsetHour = in.digits(2);
    if (!offsetHour || *offsetHour > 23 || !in.take(":")) return Failure{"the UTC offset is malformed"};
    auto offsetMinute = in.digits(2);
    if (!offsetMinute || *offsetMinute > 59) return Failure{"the UTC offset is malformed"};
    offsetMinutes = (sign == '-' ? -1 : 1) * (*offsetHour * 60 + *offsetMinute);
  }
  if (!in.atEnd()) return Failure{"unexpected text after the date-time"};
  // Local time is ahead of UTC by the offset, hence the subtraction: 18:30 at +02:00 is 16:30 UTC.
  // A second of 60 counts as the first second of the next minute.
  return daysFromCivil(*year, *month, *day) * 86400 + std::int64_t(*hour) * 3600 + std::int64_t(*minute) * 60 +
         *second - std::int64_t(offsetMinutes) * 60;
}

}  // namespace tessarine
