#pragma once

// A `ListCallouts` that records each call as a line ("fill Bank", "code Bank", "bulk 3 3"), for
// the tests of the list and of the views built on it.

#include <string>
#include <vector>

#include "command/list_selection.h"

namespace vorlamen::command::testing {

class RecordingCallouts final : public ListCallouts {
  public:
    std::vector<std::string> calls;

    void run_fill_action(CommandWindow& window, const ListEntry& entry) override;
    void restore_from_trash_or_duplicate(CommandWindow& window, const ListEntry& entry) override;
    void open_quick_view(CommandWindow& window, QuickAction action) override;
    void open_item(CommandWindow& window, const vault::ItemId& id) override;
    void copy_entry_code(CommandWindow& window, const vault::ItemId& id) override;
    void show_menu(CommandWindow& window, CommandMenuKind kind, bool keyboard) override;
    void run_item_action(CommandWindow& window, ItemAction action,
                         const vault::ItemId& id) override;
    void run_bulk_action(CommandWindow& window, ItemAction action,
                         std::span<const vault::ItemId> ids) override;
};

}  // namespace vorlamen::command::testing
