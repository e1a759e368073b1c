/*
 * Keeps the window's held codes in step with a set of rows: one function reads, replaces and drops
 * codes, the other only tells whether such a pass would read any. Both count a code as valid only
 * while its expiry is strictly after `now`; the two tests must stay alike, or a due code goes
 * unnoticed.
 */
#include "command/list/row_codes.h"

#include <algorithm>
#include <vector>

namespace vorlamen::command {

bool renew_row_codes(CommandWindow& window, std::span<const ListEntry> rows, Instant now,
                     const ReadCurrentCode& read) {
    bool changed = false;
    // Sorted once the rows are read: a band's few ids, searched once per held code.
    std::vector<vault::ItemId> shown;
    shown.reserve(rows.size());
    for (const ListEntry& row : rows) {
        if (!row.time_based_code) {
            continue;
        }
        // Noted before the early exits below, or the erase at the end would drop codes that are
        // still valid.
        shown.push_back(row.id);
        const auto held = window.row_codes.find(row.id);
        if (held != window.row_codes.end() && held->second.expiry > now) {
            continue;
        }
        std::optional<CurrentCode> current = read ? read(row.id) : std::nullopt;
        if (!current) {
            if (held != window.row_codes.end()) {
                window.row_codes.erase(held);
                changed = true;
            }
            continue;
        }
        // With 12 seconds left, the code is due again at exactly `now` + 12 s.
        RowCode code{std::move(current->code), now + std::chrono::seconds{current->seconds_left},
                     current->period};
        if (held != window.row_codes.end()) {
            // The old text's block is wiped as it is replaced.
            held->second = std::move(code);
        } else {
            window.row_codes.emplace(row.id, std::move(code));
        }
        changed = true;
    }
    // The binary search below needs sorted ids; an id listed twice does no harm.
    std::sort(shown.begin(), shown.end());
    changed |= std::erase_if(window.row_codes, [&shown](const auto& entry) {
                   return !std::binary_search(shown.begin(), shown.end(), entry.first);
               }) > 0;
    return changed;
}

// Held codes whose rows have gone don't count here.
bool row_codes_due(const CommandWindow& window, std::span<const ListEntry> rows, Instant now) {
    return std::any_of(rows.begin(), rows.end(), [&](const ListEntry& row) {
        if (!row.time_based_code) {
            return false;
        }
        const auto held = window.row_codes.find(row.id);
        return held == window.row_codes.end() || held->second.expiry <= now;
    });
}

}  // namespace vorlamen::command
