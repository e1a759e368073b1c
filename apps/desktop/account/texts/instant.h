#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vorlamen::settings {

// An instant as seconds and nanoseconds since the Unix epoch.
struct Instant {
    std::int64_t seconds = 0;
    std::uint32_t nanos = 0;
    bool operator==(const Instant&) const = default;
};

// The instant of `ms` milliseconds since the epoch (floor division, so -1 ms is one millisecond
// before the epoch).
[[nodiscard]] Instant instant_from_ms(std::int64_t ms) noexcept;

// An RFC 3339 date-time with an explicit offset ("2026-03-09T12:00:00Z", "…+01:00"), as the
// server writes expiry times. Any trailing RFC 9557 suffixes ("[Europe/Paris]",
// "[!u-ca=iso8601]") are taken off first: each non-empty, without brackets inside. The
// fraction's first three digits are kept. Nothing for a date alone, a time without an offset,
// white space around the text, a bad suffix or a year outside 0000-9999.
[[nodiscard]] std::optional<Instant> parse_offset_date_time(std::string_view text);

}  // namespace vorlamen::settings
