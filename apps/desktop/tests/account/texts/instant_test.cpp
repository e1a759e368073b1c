#include "account/texts/instant.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "settings/elements/row_number.h"

namespace vorlamen::settings {
namespace {

struct DateTimeRow {
    const char* name;
    std::string_view text;
    std::optional<std::int64_t> ms;  // milliseconds since the epoch, none when refused
};

std::optional<std::int64_t> ms_of(const std::optional<Instant>& instant) {
    if (!instant) {
        return std::nullopt;
    }
    EXPECT_EQ(instant->nanos % 1'000'000, 0U);
    return instant->seconds * 1000 + instant->nanos / 1'000'000;
}

// The accepted rows' milliseconds come from Python 3.11's datetime.fromisoformat, minus the
// epoch, with the microseconds cut to milliseconds; the bracketed suffixes were taken off before
// it read them. Python also reads a time without an offset and a date alone, which are refused
// here: an expiry needs its offset.
TEST(ParseOffsetDateTime, ReadsRfc3339WithOffset) {
    const DateTimeRow rows[] = {
        {"utc", "2026-03-09T12:00:00Z", 1773057600000},
        {"offset and short fraction", "2026-03-09T12:00:00.5+01:00", 1773054000500},
        {"lower-case t, long fraction", "2026-03-09t12:00:00.123456-03:30", 1773070200123},
        {"space separator", "2026-03-09 12:00:00Z", 1773057600000},
        {"just before the epoch", "1969-12-31T23:59:59.999Z", -1},
        {"year one", "0001-01-01T00:00:00Z", -62135596800000},
        {"last second of 9999", "9999-12-31T23:59:59Z", 253402300799000},
        {"leap day", "2024-02-29T00:00:00+00:00", 1709164800000},
        {"largest offset", "2026-03-09T12:00:00+23:59", 1772971260000},
        {"unknown local offset", "2026-03-09T12:00:00-00:00", 1773057600000},
        // RFC 3339 allows a lower-case "z" (section 5.6, note); Python does not read it.
        {"lower-case z", "2026-03-09T12:00:00z", 1773057600000},
        {"time zone suffix", "2026-03-09T13:00:00+01:00[Europe/Paris]", 1773057600000},
        {"two suffixes", "2026-03-09T12:00:00Z[UTC][!u-ca=iso8601]", 1773057600000},
        {"no offset", "2026-03-09T12:00:00", std::nullopt},
        {"date only", "2026-03-09", std::nullopt},
        {"no such day", "2026-02-29T00:00:00Z", std::nullopt},
        {"hour 24", "2026-03-09T24:00:00Z", std::nullopt},
        {"month 13", "2026-13-01T00:00:00Z", std::nullopt},
        {"five-digit year", "10000-01-01T00:00:00Z", std::nullopt},
        {"signed year", "+2026-03-09T12:00:00Z", std::nullopt},
        {"leading space", " 2026-03-09T12:00:00Z", std::nullopt},
        {"trailing space", "2026-03-09T12:00:00Z ", std::nullopt},
        {"no-break space before", "\u00a02026-03-09T12:00:00Z", std::nullopt},
        {"space before suffix", "2026-03-09T12:00:00Z [UTC]", std::nullopt},
        {"empty suffix", "2026-03-09T12:00:00Z[]", std::nullopt},
        {"nested suffix", "2026-03-09T12:00:00Z[a[b]]", std::nullopt},
        {"unopened suffix", "2026-03-09T12:00:00Z]", std::nullopt},
        {"unclosed suffix", "2026-03-09T12:00:00Z[UTC", std::nullopt},
        {"suffix alone", "[UTC]", std::nullopt},
        {"not UTF-8", "2026-03-09T12:00:00\xff", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const DateTimeRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ms_of(parse_offset_date_time(row.text)), row.ms);
    }
}

TEST(InstantFromMs, FloorsBeforeTheEpoch) {
    EXPECT_EQ(instant_from_ms(0), (Instant{0, 0}));
    EXPECT_EQ(instant_from_ms(1500), (Instant{1, 500'000'000}));
    EXPECT_EQ(instant_from_ms(-1), (Instant{-1, 999'000'000}));
    EXPECT_EQ(instant_from_ms(-1000), (Instant{-1, 0}));
}

TEST(RowNumber, ReadsTheLastEightBytesBigEndian) {
    std::array<std::uint8_t, 16> id{};
    EXPECT_EQ(row_number(id), 0U);
    id[0] = 0xff;  // the first half never counts
    id[15] = 0x01;
    EXPECT_EQ(row_number(id), 1U);
    id[8] = 0x80;
    EXPECT_EQ(row_number(id), 0x8000000000000001ULL);
    static_assert(row_number({0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}) ==
                  0x0102030405060708ULL);
}

}  // namespace
}  // namespace vorlamen::settings
