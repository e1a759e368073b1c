#pragma once

// The item history without widgets: which rows the list holds, the texts of each row, which
// fields of an earlier version differ from the current item, the item a restore saves, and the
// short date with its time of day. Qt-free, so the fuzz build links it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "command/details/fields/summary_rows.h"
#include "vault/item/item.h"

namespace vorlamen::command::details {

// The server's earlier versions of the item: still fetched, not to be had, or in hand.
enum class VersionsState : std::uint8_t { Loading = 0, Unavailable = 1, Loaded = 2 };

// One navigable row: the current item, an earlier version or a previous password (`index` into
// the versions or the login's previous passwords).
struct HistoryRow {
    enum class Kind : std::uint8_t { Current = 0, Version = 1, PreviousPassword = 2 };
    Kind kind = Kind::Current;
    std::size_t index = 0;
    friend bool operator==(const HistoryRow&, const HistoryRow&) = default;
};

// Current, then the `versions` earlier versions when they are loaded, then the `previous`
// previous passwords. Never empty.
[[nodiscard]] std::vector<HistoryRow> history_rows(VersionsState state, std::size_t versions,
                                                   std::size_t previous);

// A row's two lines as the list draws them. `warning` paints the second line in the warning
// colour; `masked` draws the title as the password mask.
struct HistoryRowText {
    std::string title;
    std::string detail;
    bool warning = false;
    bool masked = false;
    friend bool operator==(const HistoryRowText&, const HistoryRowText&) = default;
};
// "Current" / "Changed <date and time>".
[[nodiscard]] HistoryRowText current_row_text(std::int64_t updated_at);
// "Version <n>" / "Replaced <date and time>", or "Edit that lost to another" for a conflict.
[[nodiscard]] HistoryRowText version_row_text(std::uint64_t version, std::int64_t replaced_at,
                                              bool conflict);
// Twelve dots / "Replaced <date>" (no time).
[[nodiscard]] HistoryRowText previous_password_row_text(std::int64_t replaced_at);

// The mask drawn for a previous password and for the one-time code row.
inline constexpr std::string_view history_mask =
    "\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022";

// One summary row of a version and whether its field differs in the current item.
struct ChangedRow {
    FieldRow row;
    bool changed = false;
};

// The summary rows of `version` (read in `region`), each marked when the current item's value
// differs: the one-time code by its secret, period, digits and algorithm (no code is ever
// computed, and its row shows the mask), every other field by its display value. The compared
// values are wiped when done.
[[nodiscard]] std::vector<ChangedRow> version_changed_rows(const vault::Item& version,
                                                           const vault::Item& current,
                                                           std::string_view region);

// What restoring `version` over `current` saves: the version as it was, with the current item's
// favourite and archive marks, and an `updated_at` of the later of `now_ms` (0 when negative)
// and the current one plus 1 (saturating), so the restore always reads as the newest edit.
[[nodiscard]] vault::Item restored_item(const vault::Item& version, const vault::Item& current,
                                        std::int64_t now_ms);

// `local_date`, then ", " and the local HH:MM ("Mar 5, 2025, 14:07"). Where the time of day
// cannot be had (the zone calculation fails, or the year lies outside -9999..9999) the date
// alone. Any int64 is taken.
[[nodiscard]] std::string format_short_date_time(std::int64_t ms, bool portuguese);
[[nodiscard]] std::string format_short_date_time(std::int64_t ms);

}  // namespace vorlamen::command::details
