#include "settings/space/activity_log.h"

#include <algorithm>
#include <utility>

namespace vorlamen::settings::space {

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

std::vector<ActivityDay> activity_days(const std::vector<sync::AuditJson>& events,
                                       std::chrono::year_month_day today, const ToLocal& to_local) {
    const auto yesterday =
        std::chrono::year_month_day(std::chrono::sys_days(today) - std::chrono::days(1));
    std::vector<ActivityDay> days;
    std::optional<std::chrono::year_month_day> current;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const auto instant = parse_offset_date_time(events[i].created_at);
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
            days.push_back({.name = name, .first = *instant, .rows = {}});
        }
        const auto digit = [](int value) { return static_cast<char>('0' + value % 10); };
        const int hour = std::clamp(local->hour, 0, 99);
        const int minute = std::clamp(local->minute, 0, 99);
        days.back().rows.push_back(
            {.event = i,
             .time = {digit(hour / 10), digit(hour), ':', digit(minute / 10), digit(minute)}});
    }
    return days;
}

}  // namespace vorlamen::settings::space
