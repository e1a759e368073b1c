#pragma once

#include <QTimeZone>

#include <cstdint>
#include <string>

#include "account/texts/instant.h"

namespace vorlamen::settings {

// The computer's time zone, or UTC when it cannot be determined.
[[nodiscard]] QTimeZone system_date_zone();

// The calendar date of `instant` in `zone` (UTC when `zone` is invalid) in the UI language:
// "March 5" / "5 de março" when `now` falls in the same year there, else "March 5, 2024" /
// "5 de março de 2024". Empty when either instant lies outside the calendar's range.
[[nodiscard]] std::string format_date(Instant instant, Instant now, const QTimeZone& zone);
[[nodiscard]] std::string format_date(Instant instant, Instant now);

// The date of `instant` always with its year; in Portuguese the first day of a month is
// written as an ordinal ("1º de janeiro de 2025").
[[nodiscard]] std::string format_date_with_year(Instant instant, const QTimeZone& zone);
[[nodiscard]] std::string format_date_with_year(Instant instant);

// The day and month of `instant` in `zone` (UTC when invalid), without year or time: "Apr 1" /
// "1º de abr.", "Sep 15" / "15 de set.". Empty outside the calendar's range.
[[nodiscard]] std::string short_day_month(Instant instant, const QTimeZone& zone);
[[nodiscard]] std::string short_day_month(Instant instant);

}  // namespace vorlamen::settings
