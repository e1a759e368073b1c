#pragma once

// A `ListCallouts` that records each call as a line ("fill Bank", "code Bank", "favorite many 3
// on", "trash Bank Mail"), for the tests of the list and of the views built on it.

#include <string>
#include <vector>

#include "command/list/list_selection.h"

namespace vorlamen::command::testing {

class RecordingCallouts final : public ListCallouts {
  public:
    std::vector<std::string> calls;

    void run_fill_action(CommandWindow& window, const ListEntry& entry) override;
    void restore_from_trash_or_duplicate(CommandWindow& window, const ListEntry& entry) override;
    void open_quick_view(CommandWindow& window, QuickAction action) override;
    void open_item(CommandWindow& window, const vault::ItemId& id) override;
    // "open selected <title>".
    void open_selected_row(CommandWindow& window) override;
    void copy_entry_code(CommandWindow& window, const vault::ItemId& id) override;
    void show_menu(CommandWindow& window, CommandMenuKind kind, bool keyboard) override;
    // A subject whose flags follow the entry: its trash, archive and favourite marks, manage or
    // edit access, an ordinary item that may move.
    std::optional<ItemMenuSubject> item_subject(CommandWindow& window,
                                                const ListEntry& entry) override;
    void run_item_action(CommandWindow& window, ItemAction action,
                         const vault::ItemId& id) override;
    void save_site_and_fill(CommandWindow& window, const vault::ItemId& id,
                            const vault::Url& page) override;
    void edit_item(CommandWindow& window, const vault::ItemId& id) override;
    void toggle_favorite(CommandWindow& window, const vault::ItemId& id) override;
    void open_item_share(CommandWindow& window, const vault::ItemId& id) override;
    void open_move_to_space(CommandWindow& window, const vault::ItemId& id,
                            std::shared_ptr<const IconImage> icon) override;
    void open_history(CommandWindow& window, const vault::ItemId& id,
                      std::shared_ptr<const IconImage> icon, bool may_edit) override;
    void toggle_archive(CommandWindow& window, std::span<const std::size_t> entries) override;
    void ask_trash(CommandWindow& window, std::span<const std::size_t> entries) override;
    void restore_item_from_trash(CommandWindow& window, const vault::ItemId& id) override;
    void ask_delete_for_good(CommandWindow& window, const vault::ItemId& id) override;
    void open_item_menu(CommandWindow& window, bool keyboard) override;
    void open_bulk_menu(CommandWindow& window, bool keyboard) override;
    // "target <number>".
    void open_menu_target(CommandWindow& window, MenuTarget target) override;
    // `summary`, as set by the test.
    std::optional<SelectionSummary> selection_summary(CommandWindow& window) override;
    // "bulk edit <count>", "move many <count>", "favorite many <count> on|off".
    void open_bulk_edit(CommandWindow& window, std::span<const vault::ItemId> ids) override;
    void open_move_many(CommandWindow& window, std::span<const vault::ItemId> ids) override;
    void favorite_many(CommandWindow& window, std::span<const vault::ItemId> ids,
                       bool favorite) override;

    std::optional<SelectionSummary> summary;
};

}  // namespace vorlamen::command::testing
