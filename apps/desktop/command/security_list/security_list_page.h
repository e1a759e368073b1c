#pragma once

// The command window's side of the security review: opening it from the home list, keeping it
// current on each reload, and answering its events.

#include "command/security_list/security_list_view.h"
#include "framework/app_context.h"

namespace vorlamen::command {
class CommandWindowView;
}

namespace vorlamen::command::security_list {

// Opens the review at the front of the window's views (replacing an open one) with the
// window's list entries, starts its first pass and focuses it. Without `runner` it runs on the
// context's background pool. Toast: the window's count of items to review is recounted and the
// text shown; Close: the review goes, the list is rebuilt and the search field focused; Open:
// the item form is not there yet, so nothing opens.
SecurityListView* open_security_list(CommandWindowView& window, framework::AppContext& context,
                                     ReviewRunner* runner = nullptr,
                                     const platform::Clock& clock = platform::system_clock());

// Hands the reload's list to an open review.
void reload_security_list(CommandWindowView& window);

}  // namespace vorlamen::command::security_list
