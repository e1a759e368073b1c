#pragma once

// A space's log as the page holds it: the filters, the pages read so far, when a read starts,
// how its answer is merged, and the events grouped by local day.

#include <chrono>
#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "account/texts/instant.h"
#include "settings/space/activity_sentences.h"
#include "sync/account/account_error.h"
#include "sync/spaces/space_audit.h"
#include "vault/base/transcript.h"

namespace vorlamen::settings::space {

// The two filters the tab offers: a category word and an actor.
struct ActivityFilters {
    std::optional<std::string> kind;
    std::optional<vault::IdBytes> actor;
    friend bool operator==(const ActivityFilters&, const ActivityFilters&) = default;
};

// One read: the space and the server query, with the filters it was started under.
struct ActivityQuery {
    vault::IdBytes space_id{};
    sync::AuditQuery query;
    ActivityFilters filters;
    bool more = false;
};

// The sentences of the held events and what they were built from: they are built again only
// when the events, the loaded space, the language or whether the vault is open change.
struct SentenceCache {
    std::uint64_t log_revision = 0;
    std::uint64_t page_revision = 0;
    std::string locale;
    bool vault_open = false;
    PageSentences sentences;
};

struct ActivityLog {
    std::vector<sync::AuditJson> events;  // in the server's order, later pages appended
    std::optional<std::string> cursor;    // the last page's "next"
    ActivityFilters filters;
    bool loading = false;
    bool failed = false;
    bool loaded = false;  // a read has ended, well or not
    // Raised by every change of what the tab shows.
    std::uint64_t revision = 0;
    std::optional<SentenceCache> sentences;
};

// Starts a read of the first page under the current filters, or with `more` of the page after
// the cursor (the first page again when there is none). Nothing while a read is under way; a
// first-page read empties what is held.
[[nodiscard]] std::optional<ActivityQuery> start_activity_read(ActivityLog& log,
                                                               const vault::IdBytes& space_id,
                                                               bool more);

// New filters: what is held was read under the old ones, so it goes at once (a read under way
// is then answered stale). True when they changed and a fresh read should start.
bool set_activity_filters(ActivityLog& log, ActivityFilters filters);

enum class MergeOutcome {
    Applied,  // the answer changed the log
    Ignored,  // another space's answer: nothing changed
    Stale,    // started under other filters: dropped; the caller starts a fresh first page
};

// A read's end for the page showing `shown_space`. An answer for another space is ignored; one
// whose filters are no longer the log's is dropped, leaving the log idle and empty for the fresh
// read. Otherwise a failure marks the log failed and keeps the events and the cursor, and a
// page appends its events and replaces the cursor.
MergeOutcome apply_activity_page(ActivityLog& log, const vault::IdBytes& shown_space,
                                 const ActivityQuery& query,
                                 std::expected<sync::AuditListJson, sync::AccountErrorKind> result);

// A local date and time of day.
struct LocalTime {
    std::chrono::year_month_day date;
    int hour = 0;
    int minute = 0;
};

// Converts an instant into the computer's zone; none outside the calendar's range. The instant
// is passed by reference: a page converts hundreds, and copying each into the call's argument
// waits on the instant just parsed.
using ToLocal = std::function<std::optional<LocalTime>(const Instant&)>;

enum class DayName { Today, Yesterday, Date };

struct ActivityRow {
    std::size_t event = 0;  // index into the events
    std::string time;       // "09:05", 24-hour clock
};

struct ActivityDay {
    DayName name = DayName::Date;
    Instant first{};                    // an instant of that day, for the dated title
    std::span<const ActivityRow> rows;  // held by the `ActivityDays` the day belongs to
};

// The day cards of a page, in order; every day's rows lie in one buffer the days share, so the
// days move with it but are not copied.
class ActivityDays {
  public:
    ActivityDays() = default;
    ActivityDays(ActivityDays&&) noexcept = default;
    ActivityDays& operator=(ActivityDays&&) noexcept = default;
    ActivityDays(const ActivityDays&) = delete;
    ActivityDays& operator=(const ActivityDays&) = delete;

    [[nodiscard]] std::size_t size() const noexcept { return days_.size(); }
    [[nodiscard]] bool empty() const noexcept { return days_.empty(); }
    [[nodiscard]] const ActivityDay& operator[](std::size_t index) const { return days_[index]; }
    [[nodiscard]] const ActivityDay& front() const { return days_.front(); }
    [[nodiscard]] auto begin() const noexcept { return days_.begin(); }
    [[nodiscard]] auto end() const noexcept { return days_.end(); }

  private:
    friend ActivityDays activity_days(const std::vector<sync::AuditJson>& events,
                                      std::chrono::year_month_day today, const ToLocal& to_local);
    std::vector<ActivityRow> rows_;
    std::vector<ActivityDay> days_;
};

// The events grouped by local day in list order: consecutive events of one date share a card,
// so a date split by another day gives two. Events whose time does not parse (an offset is
// required) or cannot be converted are left out. `today` is the current local date.
[[nodiscard]] ActivityDays activity_days(const std::vector<sync::AuditJson>& events,
                                         std::chrono::year_month_day today,
                                         const ToLocal& to_local);

}  // namespace vorlamen::settings::space
