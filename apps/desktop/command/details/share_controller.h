#pragma once

// The details page's sharing: opening and closing the share and keep sheets, loading the item's
// access, the panel's suggestions, keys, submissions and menus, and the answers that come back,
// late ones included. No widget here; the view draws the state and forwards its events, so all
// of this is tested without a display. The page holds the controller in a `std::shared_ptr`
// while it lives: answers that find it gone are dropped.

#include <QObject>
#include <QPointer>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "command/details/details.h"
#include "command/details/share/share_panel.h"
#include "framework/app_context.h"
#include "session/backup/api_task.h"
#include "session/backup/keeper_tasks.h"
#include "session/backup/share_sheet.h"

namespace vorlamen::command::details {

// What the controller reaches outside the page; `session_share_services` gives the real ones.
struct ShareServices {
    // The item's verified access, read on the API run time.
    std::function<backup::AccountFuture<sync::ItemAccess>(const vault::ItemId&)> load_access;
    // The item's stored space with its groups; none for no space, a locked vault or a failed read.
    std::function<std::optional<SpaceGroups>(const std::optional<vault::IdBytes>&)> space_groups;
    // The item's pending invitations as the backup state holds them.
    std::function<std::vector<sync::VerifiedBackupInvitation>(const vault::ItemId&)> invitations;
    // The keepers and pending invitations of an account item, in row order.
    std::function<backup::ItemKeepers(const vault::ItemId&)> keepers;
    // Who keeps an account item: whether the backup state has an entry, its access count.
    std::function<std::pair<bool, std::uint32_t>(const vault::ItemId&)> keep_entry;
    // Starts one share operation for `port` (`from_send`: the panel's send).
    std::function<void(const std::shared_ptr<backup::ShareSheetPort>&, backup::ShareOperation,
                       bool from_send)>
        start_operation;
    std::function<backup::AccountFuture<sync::BackupCopyOutcome>(
        const sync::VerifiedBackupInvitation&)>
        resend;
    std::function<backup::AccountFuture<void>(const sync::VerifiedBackupInvitation&)> cancel;
    std::function<void(const vault::ItemId&)> update_backup_people;
    std::function<void(const std::string&)> toast;
    std::function<void()> sync_now;
    // The account's own address, compared with typed ones.
    std::function<std::string()> reference_email;
    // Whether the share list can be loaded (an open vault and the account service).
    std::function<bool()> can_load;
};

// Where the view takes the focus and what it redraws.
struct ShareViewHooks {
    std::function<void()> render;
    std::function<void()> focus_share_input;
    std::function<void()> focus_menu;
    std::function<void()> focus_keep_input;
    std::function<void()> focus_view;
    std::function<void(std::size_t row)> scroll_to_row;
    // The panel's input text was set by the controller (a pick, a clear).
    std::function<void(const std::string&)> set_share_input;
};

class ShareController final : public backup::ShareSheetPort,
                              public std::enable_shared_from_this<ShareController> {
  public:
    // `owner` is the QObject the answers wait under (the view); `controller` holds the state.
    ShareController(DetailsController& controller, ShareServices services, QObject* owner);

    // Fills the page's sharing hooks with this controller's operations.
    void install_hooks(DetailsHooks& hooks);
    void set_view_hooks(ShareViewHooks hooks) { view_ = std::move(hooks); }

    [[nodiscard]] const Details& details() const noexcept { return controller_.state(); }
    [[nodiscard]] const std::string& share_input() const noexcept { return share_input_; }

    // Opening and closing.
    void toggle_share_sheet();
    void close_share_sheet();
    void open_keep_sheet();
    void close_keep_sheet();
    void close_row_menu();

    // The access list: the load at open and the panel's reloads, and their answers.
    void start_share_list_load();
    void reload_share_access();
    void on_share_list_loaded(backup::AccountResult<sync::ItemAccess> result);
    void on_share_sheet_loaded(backup::AccountResult<sync::ItemAccess> result,
                               std::uint64_t generation);
    void apply_share_answer(const sync::ItemAccess& answer);

    // The panel.
    [[nodiscard]] ShareSuggestionList current_share_suggestions() const;
    void move_share_selection(int delta);
    void on_share_input_changed(const std::string& text);
    void on_share_input_enter();
    void pick_share_suggestion(std::size_t index);
    void submit_share_input();
    void hover_share_row(std::size_t row);
    void hover_suggestion(std::size_t index);
    void open_share_menu(MenuSection section, std::size_t row);
    void close_share_menu();
    void step_share_menu(int delta);
    void hover_menu_option(std::size_t index);
    void confirm_share_menu();
    void run_share_menu_option(MenuSection section, std::size_t row, ShareMenuOption option);
    // The highest level the open menu offers.
    [[nodiscard]] vault::ItemPermission open_menu_highest_level() const;

    void apply_invitation_canceled(backup::AccountResult<void> result, std::uint64_t generation);
    void apply_invitation_resent(backup::AccountResult<sync::BackupCopyOutcome> result,
                                 const std::string& email, std::uint64_t generation);

    // The header's counts: the share control's N and whether it is known, the keep control's N.
    [[nodiscard]] std::uint64_t share_count() const;
    [[nodiscard]] bool share_count_known() const;
    [[nodiscard]] std::uint64_t keep_count() const;

    // The keep sheet's rows: hover moves the target, a click opens the row's menu.
    void hover_keep_row(std::size_t row);
    void open_keep_entry_menu(std::size_t row);
    void hover_keep_option(std::size_t position);

    // The landed port: the sheet the operations read (a closed one refuses them), a redraw,
    // and the outcome of the operation started last.
    backup::ShareSheet& sheet() override;
    void render() override;
    void apply_outcome(backup::AccountResult<backup::ShareAnswer> outcome) override;

  private:
    struct Started {
        std::uint64_t generation = 0;
        std::optional<std::string> email;
        backup::ShareOperation::Kind kind = backup::ShareOperation::Kind::PersonLevel;
        bool from_send = false;
    };
    class Ticket;

    Details& state() noexcept { return controller_.state(); }
    void redraw() const;
    void start(backup::ShareOperation operation, bool from_send, std::optional<std::string> email);
    void apply_started(const Started& started, backup::AccountResult<backup::ShareAnswer> outcome);
    void end_invitation_task(const std::optional<std::string>& failure, std::uint64_t generation);
    void refresh_invitations();
    [[nodiscard]] std::optional<SpaceGroups> space_groups_of(const sync::ItemAccess& answer) const;
    [[nodiscard]] const backup::ShareRow* grantee(std::size_t row) const;
    [[nodiscard]] bool sheet_matches(std::uint64_t generation) const;

    DetailsController& controller_;
    ShareServices services_;
    ShareViewHooks view_;
    QPointer<QObject> owner_;
    std::string share_input_;
    backup::ShareSheet closed_sheet_;  // what `sheet()` gives while none is open
    Started last_started_;
    std::vector<std::shared_ptr<Ticket>> tickets_;
};

// The real services over `context` (which outlives the controller).
[[nodiscard]] ShareServices session_share_services(framework::AppContext& context, QWidget* window);

}  // namespace vorlamen::command::details
