#pragma once

// A moment as the device data and images hold it: a number of days since
// 30 December 1899, 00:00; the fraction is the time of day (one hour is
// 1/24). For a moment before that day the whole part counts the days back
// and the fraction still counts forward from midnight (-1.25 is
// 29 December 1899, 06:00).

#include <chrono>
#include <cstdint>

namespace zem {

using TDateTime = double;

inline constexpr double kHoursPerDay = 24.0;
inline constexpr double kMSecsPerDay = 86400000.0;

struct TDateParts {
  int Year = 1899, Month = 12, Day = 30;
};
struct TTimeParts {
  int Hour = 0, Minute = 0, Second = 0, MSec = 0;
};

// False when the date is not a real calendar date in years 1 to 9999.
bool TryEncodeDate(int year, int month, int day, TDateTime& result);
// False when a part is out of its range (hours 0-23 and so on).
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& result);
bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec,
                       TDateTime& result);

// Throw std::out_of_range for an invalid date or time.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int msec = 0);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec = 0);

// The calendar date and the time of day (rounded to the millisecond).
TDateParts DecodeDate(TDateTime value);
TTimeParts DecodeTime(TDateTime value);

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

// Conversions to and from the system clock (UTC) and Unix seconds.
TDateTime FromSystemClock(std::chrono::system_clock::time_point tp);
std::chrono::system_clock::time_point ToSystemClock(TDateTime value);
TDateTime UnixToDateTime(int64_t unixSeconds);
int64_t DateTimeToUnix(TDateTime value);

// The current moment in local time.
TDateTime Now();

}  // namespace zem
