#include "core/DateTime.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <stdexcept>

namespace zem {
namespace {

// Days from 1 January of year 1 to 31 December 1899, both counted.
constexpr int64_t kEpochDays = 693594;
constexpr int64_t kUnixEpochDays = 25569;  // 1 January 1970

int64_t DaysBeforeYear(int64_t y) { return y * 365 + y / 4 - y / 100 + y / 400; }

}  // namespace

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return kDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

bool TryEncodeDate(int year, int month, int day, TDateTime& result) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
    return false;
  int64_t days = DaysBeforeYear(year - 1);
  for (int m = 1; m < month; ++m) days += DaysInMonth(year, m);
  days += day;
  result = static_cast<double>(days - kEpochDays);
  return true;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& result) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 || msec > 999)
    return false;
  result = ((hour * 3600.0 + minute * 60.0 + second) * 1000.0 + msec) / kMSecsPerDay;
  return true;
}

bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec,
                       TDateTime& result) {
  TDateTime d, t;
  if (!TryEncodeDate(year, month, day, d) || !TryEncodeTime(hour, minute, second, msec, t)) return false;
  result = d < 0 ? d - t : d + t;
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime r;
  if (!TryEncodeDate(year, month, day, r)) throw std::out_of_range("invalid date");
  return r;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec) {
  TDateTime r;
  if (!TryEncodeTime(hour, minute, second, msec, r)) throw std::out_of_range("invalid time");
  return r;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec) {
  TDateTime r;
  if (!TryEncodeDateTime(year, month, day, hour, minute, second, msec, r))
    throw std::out_of_range("invalid date or time");
  return r;
}

namespace {
// The moments the calendar can name: 1 January of year 1 to the end of
// 31 December 9999. Beyond them a value has no date (and its whole days
// would not even fit an integer).
constexpr double kMinDateTime = -693594.0;
constexpr double kMaxDateTime = 2958466.0;

bool InCalendar(TDateTime value) { return value > kMinDateTime && value < kMaxDateTime; }

// Whole days and milliseconds of the day, the time rounded to the
// millisecond (a time that rounds up to midnight moves to the next day).
void Split(TDateTime value, int64_t& days, int64_t& msecs) {
  double whole = std::trunc(value);
  msecs = std::llround(std::fabs(value - whole) * kMSecsPerDay);
  days = static_cast<int64_t>(whole);
  if (msecs >= static_cast<int64_t>(kMSecsPerDay)) {
    msecs -= static_cast<int64_t>(kMSecsPerDay);
    days += value < 0 ? -1 : 1;
  }
}
}  // namespace

TDateParts DecodeDate(TDateTime value) {
  if (!InCalendar(value)) return {};
  int64_t days, msecs;
  Split(value, days, msecs);
  int64_t n = days + kEpochDays - 1;  // days since 1 January of year 1, from 0
  if (n < 0) return {1, 1, 1};
  int64_t y = n / 146097 * 400;
  n %= 146097;
  int64_t c = std::min<int64_t>(n / 36524, 3);
  y += c * 100;
  n -= c * 36524;
  y += n / 1461 * 4;
  n %= 1461;
  int64_t yy = std::min<int64_t>(n / 365, 3);
  y += yy;
  n -= yy * 365;
  TDateParts p;
  p.Year = static_cast<int>(y + 1);
  p.Month = 1;
  while (n >= DaysInMonth(p.Year, p.Month)) n -= DaysInMonth(p.Year, p.Month++);
  p.Day = static_cast<int>(n + 1);
  return p;
}

TTimeParts DecodeTime(TDateTime value) {
  if (!InCalendar(value)) return {};
  int64_t days, msecs;
  Split(value, days, msecs);
  TTimeParts t;
  t.MSec = static_cast<int>(msecs % 1000);
  msecs /= 1000;
  t.Second = static_cast<int>(msecs % 60);
  msecs /= 60;
  t.Minute = static_cast<int>(msecs % 60);
  t.Hour = static_cast<int>(msecs / 60);
  return t;
}

namespace {
// Before 30 December 1899 the whole part of a TDateTime counts days back
// while its fraction still counts forward (-1.25 is 29 December, 06:00), so
// it is not a plain number of days: these convert it to and from one.
double ToLinearDays(TDateTime value) {
  if (value >= 0) return value;
  const double whole = std::trunc(value);
  return whole + std::fabs(value - whole);
}

TDateTime FromLinearDays(double days) {
  if (days >= 0) return days;
  const double whole = std::floor(days);
  return whole - (days - whole);
}
}  // namespace

TDateTime UnixToDateTime(int64_t unixSeconds) {
  return FromLinearDays(static_cast<double>(unixSeconds) / 86400.0 + static_cast<double>(kUnixEpochDays));
}

int64_t DateTimeToUnix(TDateTime value) {
  return std::llround((ToLinearDays(value) - static_cast<double>(kUnixEpochDays)) * 86400.0);
}

TDateTime FromSystemClock(std::chrono::system_clock::time_point tp) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(tp.time_since_epoch()).count();
  return FromLinearDays(static_cast<double>(ms) / kMSecsPerDay + static_cast<double>(kUnixEpochDays));
}

std::chrono::system_clock::time_point ToSystemClock(TDateTime value) {
  const auto ms = std::llround((ToLinearDays(value) - static_cast<double>(kUnixEpochDays)) * kMSecsPerDay);
  return std::chrono::system_clock::time_point(std::chrono::milliseconds(ms));
}

TDateTime Now() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t secs = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&secs, &local);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                        local.tm_sec < 60 ? local.tm_sec : 59, static_cast<int>(ms));
}

}  // namespace zem
