#pragma once

// The details page's actions menu and its two confirmations (moving the item to the trash,
// removing one field), drawn in the page's menu slot from the page's state. A press beside the
// menu closes it; the menu's box takes the selection keys, Enter and Escape in the key context
// "CommandMenu" and ignores space, so that nothing is revealed behind it.

#include "command/details/details_view.h"
#include "framework/app_context.h"

namespace vorlamen::command::details {

// Fills the menu slot of `view`, which it follows at every render. `context` outlives the view.
void install_menu_layer(DetailsView& view, framework::AppContext& context);

}  // namespace vorlamen::command::details
