/*
 * Keeps the rows of a share sheet unique and ordered as space, groups, persons. Inserting first
 * searches for a row naming the same recipient and changes just its level; otherwise it works out
 * a position by kind and adds the row there. The key that decides sameness comes from the
 * candidates' own key function, so both lists agree on who is who.
 */
#include "account/share_candidates/share_rows.h"

#include <algorithm>
#include <utility>

#include "account/share_candidates/share_candidates.h"

namespace vorlamen::backup {

std::string share_row_key(const ShareRow& row) {
    using account::sharing::RecipientKind;
    // The row kinds are numbered as the recipient kinds.
    return account::sharing::recipient_key(
        {static_cast<RecipientKind>(static_cast<std::uint8_t>(row.kind)), row.recipient, {}});
}

std::size_t insert_share_row(std::vector<ShareRow>& rows, ShareRow row,
                             vault::ItemPermission level) {
    const std::string key = share_row_key(row);
    // The cap belongs to the row being written, so a listed row is judged by its own flag, not the
    // incoming one's.
    const auto stored_level = [&](const ShareRow& r) {
        if (r.kind == ShareRow::Kind::Person && r.at_most_edit) {
            return level == vault::ItemPermission::View ? vault::ItemPermission::View
                                                        : vault::ItemPermission::Edit;
        }
        return level;
    };
    // A typed address has no id, so it can still meet a listed person through the key.
    const auto same = [&](const ShareRow& r) {
        if (r.id && row.id) {
            return r.kind == row.kind && *r.id == *row.id;
        }
        return share_row_key(r) == key;
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (same(rows[i])) {
            rows[i].level = stored_level(rows[i]);
            return i;
        }
    }
    std::size_t position = rows.size();
    if (row.kind == ShareRow::Kind::Space) {
        position = 0;
    } else if (row.kind == ShareRow::Kind::Group) {
        // Counting gives an index only because persons stay last: with a space, one group and two
        // persons listed, the count is 2, right after that group.
        position =
            static_cast<std::size_t>(std::count_if(rows.begin(), rows.end(), [](const ShareRow& r) {
                return r.kind != ShareRow::Kind::Person;
            }));
    }
    row.level = stored_level(row);
    rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(position), std::move(row));
    return position;
}

}  // namespace vorlamen::backup
