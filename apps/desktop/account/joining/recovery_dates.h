#pragma once

// Calendar dates and the wording of the moment a recovery can be finished. Months, formats and
// the two day words are our own tables, never the locale's, so the text reads the same on every
// computer. Qt-free: the computer's time zone reaches these as an offset from UTC.

#include <cstdint>
#include <optional>
#include <string>

namespace vorlamen::auth {

// A day of the proleptic Gregorian calendar. Valid fields: month 1-12, day 1 to the month's
// length; any year.
struct CivilDate {
    std::int32_t year = 1970;
    std::uint8_t month = 1;
    std::uint8_t day = 1;

    friend bool operator==(const CivilDate&, const CivilDate&) = default;
};

// A minute of a day. Valid fields: a valid date, hour 0-23, minute 0-59.
struct CivilDateTime {
    CivilDate date;
    std::uint8_t hour = 0;
    std::uint8_t minute = 0;

    friend bool operator==(const CivilDateTime&, const CivilDateTime&) = default;
};

// The last year a date text may name.
inline constexpr std::int32_t latest_civil_year = 9999;

[[nodiscard]] bool is_valid(CivilDate date) noexcept;
[[nodiscard]] bool is_valid(CivilDateTime moment) noexcept;

// The day after `date`, leap years included; nothing for an invalid date or one whose next day
// falls after year 9999.
[[nodiscard]] std::optional<CivilDate> next_day(CivilDate date) noexcept;

// The civil minute of `unix_ms` (milliseconds since 1970-01-01 00:00 UTC, negative before) in a
// zone `offset_seconds` east of UTC; seconds and milliseconds are dropped (floor). Sums that
// would overflow saturate, so every input gives a valid result.
[[nodiscard]] CivilDateTime civil_from_unix_ms(std::int64_t unix_ms,
                                               std::int32_t offset_seconds) noexcept;

// The moment written as "Jan 15, 2:05 PM" when `english`, else "15 de jan., 14:05"; preceded by
// "today, " / "hoje, " when its date is `today` and by "tomorrow, " / "amanhã, " when it is the
// day after. The day words come from the English table when `english`, else from the Brazilian
// Portuguese one, whatever the UI language. Empty when `moment` is not valid; an invalid
// `today` never matches.
[[nodiscard]] std::string recovery_date_text(CivilDate today, CivilDateTime moment, bool english);

}  // namespace vorlamen::auth
