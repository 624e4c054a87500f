/*
 * Converts between calendar dates and day numbers by measuring from a fixed origin; the one added
 * or subtracted makes that origin day 1, not 0.
 */
#include "engine/paradox/dates.h"

namespace engine::paradox {

namespace {
// Day 1 of the count; sys_days counts from 1970-01-01.
constexpr std::chrono::sys_days kDayOne{std::chrono::year{1} / 1 / 1};
}  // namespace

std::int64_t DayNumberFromDate(std::chrono::year_month_day date) {
  return (std::chrono::sys_days{date} - kDayOne).count() + 1;
}

std::chrono::year_month_day DateFromDayNumber(std::int64_t dayNumber) {
  return std::chrono::year_month_day{kDayOne + std::chrono::days{dayNumber - 1}};
}

double TimestampFrom(std::chrono::year_month_day date, std::int64_t msOfDay) {
  // 0001-01-02 at one second past midnight gives 2 * 86,400,000 + 1,000 = 172,801,000.
  return static_cast<double>(DayNumberFromDate(date) * kMsPerDay + msOfDay);
}

}  // namespace engine::paradox
