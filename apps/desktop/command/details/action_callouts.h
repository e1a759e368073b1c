#pragma once

// The list's call-outs that copying, filling and the item actions serve: Enter's offer, a row's
// code, the item subject and the item actions that reach the form and the share panel.

#include "command/details/copy_field.h"
#include "command/details/details_view.h"
#include "command/details/opening.h"

namespace vorlamen::command::details {

class ActionCallouts : public DetailsCallouts {
  public:
    ActionCallouts(CommandWindowView& window, framework::AppContext& context, CopyPorts ports = {})
        : DetailsCallouts(window, context), ports_(ports) {}

    void run_fill_action(CommandWindow& window, const ListEntry& entry) override;
    void copy_entry_code(CommandWindow& window, const vault::ItemId& id) override;
    [[nodiscard]] std::optional<ItemMenuSubject> item_subject(CommandWindow& window,
                                                              const ListEntry& entry) override;
    void run_item_action(CommandWindow& window, ItemAction action,
                         const vault::ItemId& id) override;
    void save_site_and_fill(CommandWindow& window, const vault::ItemId& id,
                            const vault::Url& page) override;
    void edit_item(CommandWindow& window, const vault::ItemId& id) override;
    void open_item_share(CommandWindow& window, const vault::ItemId& id) override;
    void open_history(CommandWindow& window, const vault::ItemId& id,
                      std::shared_ptr<const IconImage> icon, bool may_edit) override;
    // The move view for one item (nothing while its move runs).
    void open_move_to_space(CommandWindow& window, const vault::ItemId& id,
                            std::shared_ptr<const IconImage> icon) override;
    // The move view for several items (one left: the single view).
    void open_move_many(CommandWindow& window, std::span<const vault::ItemId> ids) override;
    // The generator, the security review and, through the form's port, the new-item picker.
    void open_quick_view(CommandWindow& window, QuickAction action) override;
    // The command menus and what their rows open, through the app-menu targets.
    void show_menu(CommandWindow& window, CommandMenuKind kind, bool keyboard) override;
    void open_item_menu(CommandWindow& window, bool keyboard) override;
    void open_bulk_menu(CommandWindow& window, bool keyboard) override;
    void open_menu_target(CommandWindow& window, MenuTarget target) override;
    // The trash, the archive and the favourite mark.
    void ask_trash(CommandWindow& window, std::span<const std::size_t> entries) override;
    void restore_from_trash_or_duplicate(CommandWindow& window, const ListEntry& entry) override;
    void restore_item_from_trash(CommandWindow& window, const vault::ItemId& id) override;
    void ask_delete_for_good(CommandWindow& window, const vault::ItemId& id) override;
    void toggle_favorite(CommandWindow& window, const vault::ItemId& id) override;
    void toggle_archive(CommandWindow& window, std::span<const std::size_t> entries) override;
    void favorite_many(CommandWindow& window, std::span<const vault::ItemId> ids,
                       bool favorite) override;
    [[nodiscard]] std::optional<SelectionSummary> selection_summary(CommandWindow& window) override;

  private:
    CopyPorts ports_;
};

// The details page's copying hooks over the session: copying a field (emitting `Copied`
// through `send`), the footer's activation, opening a website row (emitting `Fill`) and the
// action rule.
// `view` is the page the hooks serve; the copied row's mark lasts 2 s after the last copy.
void install_copying_hooks(CommandWindowView& window, framework::AppContext& context,
                           DetailsView& view, std::function<void(const DetailsEvent&)> send,
                           CopyPorts ports = {});

// The command window's answer to the page's `Copied` (the copied toast, hiding when it shows)
// and `Fill` (`answer_details_fill`) until the menus take the page's events; false for others.
bool answer_details_event(CommandWindowView& window, framework::AppContext& context,
                          const DetailsEvent& event, const CopyPorts& ports = {});

}  // namespace vorlamen::command::details
