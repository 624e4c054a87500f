#pragma once
// Dates and times as Paradox stores them: day number 1 = 0001-01-01 (proleptic Gregorian),
// times in milliseconds since midnight, timestamps in milliseconds since 0000-12-31 00:00.
#include <chrono>
#include <cstdint>

namespace engine::paradox {

constexpr std::int64_t kMsPerDay = 86'400'000;

std::int64_t DayNumberFromDate(std::chrono::year_month_day date);
std::chrono::year_month_day DateFromDayNumber(std::int64_t dayNumber);
// The @ value of a date and a time of day in milliseconds.
double TimestampFrom(std::chrono::year_month_day date, std::int64_t msOfDay);

}  // namespace engine::paradox
