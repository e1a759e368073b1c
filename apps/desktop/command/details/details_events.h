#pragma once

// What the command window does with the events of its details page, and the page's item actions
// over the session: favourite, archive, trash, restore and the copy of an item.

#include <functional>
#include <optional>

#include "command/details/details_view.h"
#include "framework/app_context.h"
#include "vault/base/item_id.h"

namespace vorlamen::command {
class CommandWindowView;
}

namespace vorlamen::command::details {

// Answers `event` of the details page of `window`: back (closing the delete-for-good dialog
// first), the copied toast and the fill, the form, move and history views, the copy of the item,
// the trash, asking to delete for good, and a tag chosen as the search.
void on_details_event(CommandWindowView& window, framework::AppContext& context,
                      const DetailsEvent& event);

// Fills the page's favourite, archive, trash and restore hooks over the session; `send` carries
// the page's events to the window.
void install_item_action_hooks(framework::AppContext& context, DetailsView& view,
                               std::function<void(const DetailsEvent&)> send);

// Pins the command window, or unpins it: the window is decorated again for its new place (in the
// task bar while pinned), the standalone windows are counted again and the choice is written to
// the settings file ("vorlamen: could not save the settings: <error>" on a failure; the pin
// holds for the run). Answers the new value.
bool set_view_pinned(CommandWindowView& window, framework::AppContext& context);

// Saves a copy of item `id` (`copy_item`) while unlocked, notices the change and asks for a sync.
// The copy's id; none, logged as "vorlamen: could not copy the item: <error>", on a failure.
[[nodiscard]] std::optional<vault::ItemId> duplicate_item(framework::AppContext& context,
                                                          const vault::ItemId& id);

}  // namespace vorlamen::command::details
