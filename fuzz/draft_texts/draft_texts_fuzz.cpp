// Typed and imported day, time and expiry texts may be any bytes. Each reader gives a value or
// nothing and never fails otherwise; a day that reads is written back by `format_day` as a text
// that reads as the same day; a time that reads lies in the years 0000 to 9999 (give or take the
// offset); and a draft's check of a value agrees with the reader behind it.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz_check.h"
#include "vault/draft/draft.h"
#include "vault/draft/draft_dates.h"
#include "vault/draft/draft_values.h"

namespace {

using namespace vorlamen::vault;

using vorlamen::fuzz::require;

// 0000-01-01T00:00:00+23:59 and 9999-12-31T23:59:60-23:59.
constexpr std::int64_t earliest_time = -62'167'305'540'000;
constexpr std::int64_t latest_time = 253'402'387'200'999;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    if (const auto time = parse_timestamp(text)) {
        require(*time >= earliest_time && *time <= latest_time);
    }

    for (const DateStyle style : {DateStyle::DayFirst, DateStyle::YearFirst}) {
        const auto day = parse_day(text, style);
        if (day) {
            require(*day % 86'400'000 == 0);
            // Negative years are written with "-", which splits a year-first text.
            if (style == DateStyle::DayFirst || *day >= -62'167'219'200'000) {
                require(parse_day(format_day(*day, style), style) == day);
            }
        }
        Draft draft = Draft::make(ContentKind::ApiKey, DraftLocale{"US", style});
        draft.set(FieldId::ExpiresAt, text);
        draft.set(FieldId::Expiry, text);
        draft.set(FieldId::OneTimeCode, text);
        require(!draft.field_status(FieldId::Username));
        if (day) {
            require(!draft.field_status(FieldId::ExpiresAt));
        }
        if (parse_card_expiry(text)) {
            require(!draft.field_status(FieldId::Expiry));
        }
        (void)draft.field_status(FieldId::OneTimeCode);
        // A draft whose values do not read fails with one of their ids, never otherwise.
        const auto content = draft.build_content(nullptr, 0);
        require(content.has_value() || content.error() == FieldId::ExpiresAt);
    }

    if (const auto expiry = parse_card_expiry(text)) {
        require(expiry->month >= 1 && expiry->month <= 12);
        require(expiry->year >= 2000 && expiry->year <= 2100);
    }
    return 0;
}
