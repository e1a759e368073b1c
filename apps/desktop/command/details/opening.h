#pragma once

// Opening the details page from the command window's list: by entry, by item id and for the
// selected row; putting the list's selection on a row; and recording a received item as seen,
// so that the list stops announcing it.

#include <cstddef>
#include <expected>

#include "command/command_window.h"
#include "command/entries/labels.h"
#include "command/list/list_selection.h"
#include "framework/app_context.h"
#include "vault/base/item_id.h"
#include "vault/base/vault_error.h"
#include "vault/store/vault_store.h"

namespace vorlamen::command {
class CommandWindowView;
}

namespace vorlamen::command::details {

// The row `select_list_row` looks for.
struct ListRowTarget {
    enum class Kind : std::uint8_t { FirstItem, Action, Item };
    Kind kind = Kind::FirstItem;
    QuickAction action = QuickAction::NewItem;
    vault::ItemId item;

    [[nodiscard]] static ListRowTarget first_item() noexcept { return {}; }
    [[nodiscard]] static ListRowTarget action_row(QuickAction action) noexcept {
        return {Kind::Action, action, {}};
    }
    [[nodiscard]] static ListRowTarget item_row(const vault::ItemId& id) noexcept {
        return {Kind::Item, QuickAction::NewItem, id};
    }
};

// Selects the first row of the shown rebuild that matches `target`, counting the flat rows of
// every section. With no match the first item row falls back to row 0; the other targets leave
// the selection as it was.
void select_list_row(CommandWindow& window, const ListRowTarget& target);

// The store's half of remembering a received item: with R the ids received personally, nothing
// is written when `id` is not in R, or when the "received" record holds `id` and only ids of R
// (a missing record counts as R). Otherwise the record becomes its ids that are in R, plus `id`.
// True when it wrote. A store failure or a record that does not read is an error; nothing is
// written then.
[[nodiscard]] std::expected<bool, vault::VaultError> record_seen_received(vault::VaultStore& store,
                                                                          const vault::ItemId& id);

// Marks a received item as seen: when `id` is in the window's unseen list it leaves it, the
// record is updated under the vault lock while unlocked ("vorlamen: could not remember a
// received item: " on a failure) and the list is rebuilt. An id not in the unseen list reads
// and writes nothing.
void remember_received_item(CommandWindowView& window, framework::AppContext& context,
                            const vault::ItemId& id);

// Opens the details page of the list entry at `entry_index` (nothing at or past the number of
// entries): the entry is remembered as seen, the header's picker closes, and the page opens as
// `open_details_page` does. True when the page now shows.
bool open_item(CommandWindowView& window, framework::AppContext& context, std::size_t entry_index);

// The banner's open: selects the row of `id` and opens its entry; an id that is not among the
// entries is only remembered as seen. True when the page now shows.
bool open_item_by_id(CommandWindowView& window, framework::AppContext& context,
                     const vault::ItemId& id);

// Opens the entry of the selected row (the last row when the selection is past the end);
// nothing for a quick action or without rows. True when the page now shows.
bool open_selected_row(CommandWindowView& window, framework::AppContext& context);

// The list's call-outs that the details page serves: `open_item` opens the entry of the item.
// The other operations stay the defaults until their issues fill them. `window` and `context`
// must outlive it.
class DetailsCallouts : public ListCallouts {
  public:
    DetailsCallouts(CommandWindowView& window, framework::AppContext& context)
        : window_(window), context_(context) {}
    void open_item(CommandWindow& window, const vault::ItemId& id) override;
    void open_selected_row(CommandWindow& window) override;

  protected:
    CommandWindowView& window_;
    framework::AppContext& context_;
};

}  // namespace vorlamen::command::details
