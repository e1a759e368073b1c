#pragma once

// Day and time texts of drafts and imports. Days are UTC days of the proleptic Gregorian
// calendar; times are milliseconds since 1970-01-01 00:00:00 UTC. Nothing here fails other than
// by giving nothing.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vault/draft/draft.h"

namespace vorlamen::vault {

// Years are bounded by what a millisecond count can hold: a day whose midnight lies beyond the
// signed 64-bit range (about 292 million years from 1970) does not read.
inline constexpr std::int64_t max_day_text_year = 292'278'994;

// The UTC day of `time` (floor division, so -1 is 31 December 1969): `DayFirst` "31/12/2030",
// `YearFirst` "2030-12-31"; the year has at least four digits, and a year before 1 is written
// with "-" in front of its digits.
[[nodiscard]] std::string format_day(std::int64_t time, DateStyle style);

// Midnight UTC of a typed day. The trimmed text is split at every "/" (`DayFirst`: day, month,
// year) or every "-" (`YearFirst`: year, month, day) into exactly three parts, each trimmed: the
// year a decimal number with an optional "+" or "-", month and day 8-bit decimal numbers with an
// optional "+". Nothing for any other text, a day that does not exist (31 April, 29 February of a
// common year) or one beyond the millisecond range.
[[nodiscard]] std::optional<std::int64_t> parse_day(std::string_view text, DateStyle style);

// An RFC 3339 date-time (section 5.6) trimmed of White_Space: "YYYY-MM-DD", "T", "t" or a
// space, "hh:mm:ss" (second 60 allowed), an optional "." and fraction (its first three digits
// are the milliseconds, the rest ignored), then "Z", "z" or "+hh:mm"/"-hh:mm", which is taken off.
// Nothing for any other text, a date without a time included.
[[nodiscard]] std::optional<std::int64_t> parse_timestamp(std::string_view text);

}  // namespace vorlamen::vault
