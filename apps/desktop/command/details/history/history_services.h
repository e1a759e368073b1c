#pragma once

// The item history's services over the program: the `Session` vault (each call under one hold
// of its lock), the clipboard, the clear-clipboard setting and the sync round.

#include "command/details/history/item_history.h"
#include "framework/app_context.h"
#include "vault/base/item_id.h"

namespace vorlamen::command::details {

// The real services for `item` over `context` (which outlives them); `send_event`, `render` and
// `scroll_to_row` are left to the view.
[[nodiscard]] HistoryServices session_history_services(framework::AppContext& context,
                                                       const vault::ItemId& item);

}  // namespace vorlamen::command::details
