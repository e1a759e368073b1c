/*
 * Takes a row of the command window's list to the details page and keeps the stored record of
 * which received items were seen. The ways in by selected row, by id and through the list's
 * call-outs look up an entry index and end in the index-based `open_item`, which marks the item as
 * seen before it opens the page. Marking can rebuild the list, so an index or reference into the
 * entries must not be relied on after it.
 */
#include "command/details/opening.h"

#include <algorithm>
#include <set>

#include "command/details/details_page.h"
#include "command/entries/received.h"
#include "command/window/command_window_view.h"
#include "platform/log.h"
#include "session/session.h"
#include "vault/store/server_rows.h"

namespace vorlamen::command::details {

void select_list_row(CommandWindow& window, const ListRowTarget& target) {
    // For `FirstItem` both fields stay at their defaults, so `restore_selection` is asked for
    // neither an action nor an item.
    RememberedRow wanted;
    switch (target.kind) {
        case ListRowTarget::Kind::FirstItem:
            break;
        case ListRowTarget::Kind::Action:
            wanted.action = target.action;
            break;
        case ListRowTarget::Kind::Item:
            wanted.item = target.item;
            break;
    }
    restore_selection(window, wanted);
}

std::expected<bool, vault::VaultError> record_seen_received(vault::VaultStore& store,
                                                            const vault::ItemId& id) {
    auto access = vault::list_server_access(store);
    if (!access) {
        return std::unexpected(access.error());
    }
    const std::set<vault::ItemId> received =
        row_id_set(read_received_items(*access, store.account().id));
    if (!received.contains(id)) {
        return false;
    }
    auto seen = read_seen_received(store);
    if (!seen) {
        return std::unexpected(seen.error());
    }
    // With no record, the received ids stand in for it. They hold `id` and nothing stale, so the
    // function returns false below and the record stays missing.
    std::set<vault::ItemId> kept = seen->has_value() ? std::move(**seen) : received;
    // With received ids {a, b, c} and a record {a, x}, x is stale. Remembering b then drops x and
    // writes {a, b}; c stays out because it was not opened. A stale id forces a write even when
    // `id` is already recorded.
    const bool stale = std::any_of(kept.begin(), kept.end(), [&](const vault::ItemId& held) {
        return !received.contains(held);
    });
    if (kept.contains(id) && !stale) {
        return false;
    }
    std::erase_if(kept, [&](const vault::ItemId& held) { return !received.contains(held); });
    kept.insert(id);
    if (auto written = write_seen_received(store, kept); !written) {
        return std::unexpected(written.error());
    }
    return true;
}

void remember_received_item(CommandWindowView& window, framework::AppContext& context,
                            const vault::ItemId& id) {
    std::vector<ReceivedNotice>& unseen = window.record().received_notices;
    const auto gone =
        std::erase_if(unseen, [&](const ReceivedNotice& notice) { return notice.item_id == id; });
    // Without a notice there is nothing to take back, so opening the same item again costs no
    // vault lock and no rebuild.
    if (gone == 0) {
        return;
    }
    const Session* session = context.globals().find<Session>();
    if (session != nullptr && session->vault != nullptr) {
        // Starts as a success that wrote nothing, so a missing session or a vault that cannot be
        // locked passes without a log line. Only an error from `record_seen_received` is logged.
        std::expected<bool, vault::VaultError> recorded = false;
        {
            // The guard lives in this inner block, so the vault is released before the logging and
            // the list rebuild.
            auto guard = session->vault->lock();
            if (guard) {
                recorded = record_seen_received(guard->store(), id);
            }
        }
        if (!recorded) {
            platform::log_failure("could not remember a received item", recorded.error().message());
        }
    }
    // Runs after a failed write too: the notice has already left the window's list, and the rows
    // have to follow it.
    window.refresh_entries();
    window.redraw();
}

bool open_item(CommandWindowView& window, framework::AppContext& context, std::size_t entry_index) {
    CommandWindow& record = window.record();
    if (record.entries == nullptr || entry_index >= record.entries->size()) {
        return false;
    }
    // Copied: remembering rebuilds the list, which may replace the entries.
    const vault::ItemId id = (*record.entries)[entry_index].id;
    // Shares ownership of the icon, which keeps it alive if the rebuild drops the entry.
    std::shared_ptr<const IconImage> icon = (*record.entries)[entry_index].icon;
    remember_received_item(window, context, id);
    if (!open_details_page(window, context, id, std::move(icon))) {
        return false;
    }
    // Reached only once the page shows. A failed open leaves the picker as it was, though the item
    // is already marked as seen.
    if (record.picker) {
        record.picker.reset();
        record.picker_dismissed = true;
        window.redraw();
    }
    return true;
}

bool open_item_by_id(CommandWindowView& window, framework::AppContext& context,
                     const vault::ItemId& id) {
    CommandWindow& record = window.record();
    const std::optional<std::size_t> index =
        record.entries != nullptr ? record.entries->index_of(id) : std::nullopt;
    if (!index) {
        remember_received_item(window, context, id);
        return false;
    }
    select_list_row(record, ListRowTarget::item_row(id));
    const bool opened = open_item(window, context, *index);
    // Remembering the item rebuilt the list, and its row may have moved with its notice.
    select_list_row(record, ListRowTarget::item_row(id));
    return opened;
}

bool open_selected_row(CommandWindowView& window, framework::AppContext& context) {
    CommandWindow& record = window.record();
    const ListEntry* entry = row_entry(record, clamped_selection(record));
    if (entry == nullptr || record.entries == nullptr) {
        return false;
    }
    // The selection counts list rows, while `open_item` counts entries, so the row is turned into
    // an entry index through its id.
    const std::optional<std::size_t> index = record.entries->index_of(entry->id);
    return index && open_item(window, context, *index);
}

void DetailsCallouts::open_selected_row(CommandWindow& /*window*/) {
    (void)details::open_selected_row(window_, context_);
}

// Acts on `window_` rather than on the window passed in. An id that is not among the entries does
// nothing here, whereas `open_item_by_id` still marks it as seen.
void DetailsCallouts::open_item(CommandWindow& /*window*/, const vault::ItemId& id) {
    const CommandWindow& record = window_.record();
    if (record.entries == nullptr) {
        return;
    }
    if (const std::optional<std::size_t> index = record.entries->index_of(id)) {
        details::open_item(window_, context_, *index);
    }
}

}  // namespace vorlamen::command::details
