/*
 * Prints times in one fixed UTC format and converts ISO-8601 text to it. Reading takes two steps:
 * `read_iso` checks the shape and yields raw fields, which is all `has_iso_form` needs, then
 * `normalize_iso` holds them against the calendar, applies the offset and prints through
 * `iso_from_ms`.
 */
#include "util/clock.hpp"

#include <chrono>
#include <ctime>

namespace tb {

int64_t now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

int64_t now_seconds() { return now_ms() / 1000; }

// Expects `ms` to be zero or more, as a negative remainder would break the three-digit fraction.
// 1500 gives `1970-01-01T00:00:01.500Z`.
std::string iso_from_ms(int64_t ms) {
  std::time_t secs = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char buf[40];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
  char out[48];
  std::snprintf(out, sizeof out, "%s.%03dZ", buf, static_cast<int>(ms % 1000));
  return out;
}

std::string iso_now() { return iso_from_ms(now_ms()); }

namespace {
// The fields of an ISO-8601 date and time as written, not yet checked against the calendar.
struct IsoFields {
  int year, month, day, hour, minute, second, ms = 0, offset_minutes = 0;
};

std::optional<IsoFields> read_iso(const std::string& text) {
  size_t i = 0;
  // Reads exactly `n` digits.
  auto digits = [&](size_t n, int& out) {
    if (i + n > text.size()) return false;
    out = 0;
    for (size_t k = 0; k < n; ++k) {
      char c = text[i + k];
      if (c < '0' || c > '9') return false;
      out = out * 10 + (c - '0');
    }
    i += n;
    return true;
  };
  // Moves on even when the character differs, which does no harm since the callers then give up.
  auto expect = [&](char c) { return i < text.size() && text[i++] == c; };
  IsoFields f;
  if (!digits(4, f.year) || !expect('-') || !digits(2, f.month) || !expect('-') || !digits(2, f.day)) return {};
  if (i >= text.size() || (text[i] != 'T' && text[i] != ' ')) return {};
  ++i;
  if (!digits(2, f.hour) || !expect(':') || !digits(2, f.minute) || !expect(':') || !digits(2, f.second)) return {};
  if (i < text.size() && text[i] == '.') {
    // `.5` adds 5 * 100 = 500 ms and `.1239` adds 100 + 20 + 3 = 123, the scale being 0 by the
    // fourth digit.
    size_t start = ++i;
    // Digits past the millisecond are dropped.
    for (int scale = 100; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, scale /= 10)
      f.ms += (text[i] - '0') * scale;
    if (i == start) return {};
  }
  if (i < text.size() && text[i] == 'Z') {
    ++i;
  } else if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    // The colon and the minutes are optional: `-05:30`, `-0530` and `-05` are all read, the first
    // two as -330 minutes.
    int sign = text[i++] == '-' ? -1 : 1, hours = 0, minutes = 0;
    if (!digits(2, hours)) return {};
    if (i < text.size() && text[i] == ':') ++i;
    if (i < text.size() && !digits(2, minutes)) return {};
    if (hours > 23 || minutes > 59) return {};
    f.offset_minutes = sign * (hours * 60 + minutes);
  }
  // Text left over after the zone means this is not a date and time.
  if (i != text.size()) return {};
  return f;
}
}  // namespace

bool has_iso_form(const std::string& text) { return read_iso(text).has_value(); }

std::optional<std::string> normalize_iso(const std::string& text) {
  auto f = read_iso(text);
  if (!f) return std::nullopt;
  static const int DAYS[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // 2000 is a leap year, 1900 is not. The table allows 29 days in February, so the check below
  // must refuse the 29th in other years.
  bool leap = (f->year % 4 == 0 && f->year % 100 != 0) || f->year % 400 == 0;
  if (f->month < 1 || f->month > 12 || f->day < 1 || f->day > DAYS[f->month - 1] ||
      (f->month == 2 && f->day == 29 && !leap))
    return std::nullopt;
  // 24:00:00 is the end of a day, which is the start of the next.
  bool end_of_day = f->hour == 24 && f->minute == 0 && f->second == 0 && f->ms == 0;
  if ((f->hour > 23 && !end_of_day) || f->minute > 59 || f->second > 59) return std::nullopt;
  std::tm tm{};
  tm.tm_year = f->year - 1900;
  tm.tm_mon = f->month - 1;
  tm.tm_mday = f->day;
  tm.tm_hour = f->hour;
  tm.tm_min = f->minute;
  tm.tm_sec = f->second;
  // `timegm` carries hour 24 into the next day. The offset is subtracted to reach UTC: 12:00 at
  // `+02:00` loses 7200 seconds and becomes 10:00. The range is checked after that, so
  // `1970-01-01T00:00:00+01:00` comes to -3600 and is refused.
  int64_t seconds = static_cast<int64_t>(timegm(&tm)) - f->offset_minutes * 60;
  // Before 1970 or past 9999 the fixed format would no longer sort as text.
  if (seconds < 0 || seconds >= 253402300800LL) return std::nullopt;
  return iso_from_ms(seconds * 1000 + f->ms);
}

}  // namespace tb
