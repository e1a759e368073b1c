#include "settings/space/activity_log.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>

#include "vault/base/byte_words.h"

namespace vorlamen::settings::space {
namespace {

// A shape of eight bytes: 'd' stands for a decimal digit, any other character for itself.
struct WordShape {
    std::uint64_t digits = 0;  // 0xFF in each byte that must be a digit
    std::uint64_t fixed = 0;   // 0xFF in each byte that must equal `value`'s
    std::uint64_t value = 0;

    constexpr explicit WordShape(std::string_view shape) {
        for (std::size_t i = 0; i < 8; ++i) {
            const std::uint64_t byte = std::uint64_t{0xFF} << (8 * i);
            if (shape[i] == 'd') {
                digits |= byte;
            } else {
                fixed |= byte;
                value |= std::uint64_t{static_cast<unsigned char>(shape[i])} << (8 * i);
            }
        }
    }

    // `word`'s bytes less '0' (its digits' values) when it has this shape.
    [[nodiscard]] std::optional<std::uint64_t> read(std::uint64_t word) const noexcept {
        const std::uint64_t values = word ^ vault::each_byte('0');
        if ((vault::bytes_not_digits(word) & digits) != 0 || (word & fixed) != value) {
            return std::nullopt;
        }
        return values;
    }
};

int digit_at(std::uint64_t values, int place) noexcept {
    return static_cast<int>((values >> (8 * place)) & 0xFF);
}

int two_digits(std::uint64_t values, int place) noexcept {
    return digit_at(values, place) * 10 + digit_at(values, place + 1);
}

// The form the server writes, "2026-03-09T12:00:00Z" with or without a fraction, read directly
// and a word at a time: a page holds hundreds. Nothing for any other text, which the full reader
// then takes; where this gives an instant, it is the one the full reader gives.
std::optional<Instant> plain_utc_time(std::string_view text) {
    constexpr std::size_t seconds_end = 19;
    if (text.size() < seconds_end + 1 || text.back() != 'Z') {
        return std::nullopt;
    }
    static constexpr WordShape date_shape("dddd-dd-");
    static constexpr WordShape day_shape("ddTdd:dd");
    static constexpr WordShape time_shape("dd:dd:dd");
    const auto date = date_shape.read(vault::load_little_endian<8>(text.data()));
    const auto day = day_shape.read(vault::load_little_endian<8>(text.data() + 8));
    const auto time = time_shape.read(vault::load_little_endian<8>(text.data() + 11));
    if (!date || !day || !time) {
        return std::nullopt;
    }
    std::uint32_t millis = 0;
    if (text.size() > seconds_end + 1) {
        // A fraction: a point, at least one digit, the first three kept.
        const std::string_view fraction =
            text.substr(seconds_end + 1, text.size() - seconds_end - 2);
        if (text[seconds_end] != '.' || fraction.empty()) {
            return std::nullopt;
        }
        for (std::size_t i = 0; i < fraction.size(); ++i) {
            if (fraction[i] < '0' || fraction[i] > '9') {
                return std::nullopt;
            }
            if (i < 3) {
                millis = millis * 10 + static_cast<std::uint32_t>(fraction[i] - '0');
            }
        }
        for (std::size_t n = fraction.size(); n < 3; ++n) {
            millis *= 10;
        }
    }
    const int year = two_digits(*date, 0) * 100 + two_digits(*date, 2);
    const int hour = two_digits(*time, 0);
    const int minute = two_digits(*time, 3);
    const int second = two_digits(*time, 6);
    const std::chrono::year_month_day civil{
        std::chrono::year(year), std::chrono::month(static_cast<unsigned>(two_digits(*date, 5))),
        std::chrono::day(static_cast<unsigned>(two_digits(*day, 0)))};
    // A leap second (":60") is taken, as the full reader takes it.
    if (!civil.ok() || hour > 23 || minute > 59 || second > 60) {
        return std::nullopt;
    }
    const std::int64_t days = std::chrono::sys_days(civil).time_since_epoch().count();
    return Instant{.seconds = days * 86400 + (hour * 60 + minute) * 60 + second,
                   .nanos = millis * 1'000'000};
}

std::optional<Instant> event_time(std::string_view text) {
    if (auto instant = plain_utc_time(text)) {
        return instant;
    }
    return parse_offset_date_time(text);
}

}  // namespace

std::optional<ActivityQuery> start_activity_read(ActivityLog& log, const vault::IdBytes& space_id,
                                                 bool more) {
    if (log.loading) {
        return std::nullopt;
    }
    ActivityQuery read{.space_id = space_id, .query = {}, .filters = log.filters, .more = more};
    read.query.actor = log.filters.actor;
    read.query.category = log.filters.kind;
    if (more) {
        read.query.cursor = log.cursor;
    } else {
        log.events.clear();
        log.cursor.reset();
    }
    log.loading = true;
    log.failed = false;
    ++log.revision;
    return read;
}

bool set_activity_filters(ActivityLog& log, ActivityFilters filters) {
    if (filters == log.filters) {
        return false;
    }
    log.filters = std::move(filters);
    log.events.clear();
    log.cursor.reset();
    ++log.revision;
    return true;
}

MergeOutcome apply_activity_page(
    ActivityLog& log, const vault::IdBytes& shown_space, const ActivityQuery& query,
    std::expected<sync::AuditListJson, sync::AccountErrorKind> result) {
    if (query.space_id != shown_space) {
        return MergeOutcome::Ignored;
    }
    ++log.revision;
    log.loading = false;
    if (query.filters != log.filters) {
        // Shown under the new label it would mislead: the fresh read replaces it.
        log.events.clear();
        log.cursor.reset();
        return MergeOutcome::Stale;
    }
    log.loaded = true;
    if (!result) {
        log.failed = true;
        return MergeOutcome::Applied;
    }
    for (sync::AuditJson& event : result->events) {
        log.events.push_back(std::move(event));
    }
    log.cursor = std::move(result->next);
    return MergeOutcome::Applied;
}

ActivityDays activity_days(const std::vector<sync::AuditJson>& events,
                           std::chrono::year_month_day today, const ToLocal& to_local) {
    const auto yesterday =
        std::chrono::year_month_day(std::chrono::sys_days(today) - std::chrono::days(1));
    ActivityDays days;
    // Room for every event: the rows never move, so each day's span stays valid. A page sorted
    // by time has few days, but one that is not may start a day at every event.
    days.rows_.reserve(events.size());
    days.days_.reserve(events.size());
    std::optional<std::chrono::year_month_day> current;
    std::size_t day_begin = 0;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const auto instant = event_time(events[i].created_at);
        if (!instant) {
            continue;
        }
        const auto local = to_local(*instant);
        if (!local) {
            continue;
        }
        if (current != local->date) {
            current = local->date;
            const DayName name = local->date == today       ? DayName::Today
                                 : local->date == yesterday ? DayName::Yesterday
                                                            : DayName::Date;
            days.days_.push_back({.name = name, .first = *instant, .rows = {}});
            day_begin = days.rows_.size();
        }
        const auto digit = [](int value) { return static_cast<char>('0' + value % 10); };
        const int hour = std::clamp(local->hour, 0, 99);
        const int minute = std::clamp(local->minute, 0, 99);
        days.rows_.push_back(
            {.event = i,
             .time = {digit(hour / 10), digit(hour), ':', digit(minute / 10), digit(minute)}});
        days.days_.back().rows = std::span<const ActivityRow>(days.rows_)
                                     .subspan(day_begin, days.rows_.size() - day_begin);
    }
    return days;
}

}  // namespace vorlamen::settings::space
