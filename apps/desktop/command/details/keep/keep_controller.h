#pragma once

// The keep sheet's operations and its confirmations: moving the selection, the e-mail input's
// events, inviting, the row menus' entries (resend, cancel, check a safety code, remove), the
// answers that come back (late ones as toasts), following the backup state, and the open
// confirmation as the landed `backup::KeepSheetPort`. No widget here; the view draws the state
// and forwards its events, so all of this is tested without a display. The page holds the
// controller in a `std::shared_ptr`; answers that find it gone are dropped.

#include <QObject>
#include <QPointer>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "command/details/details.h"
#include "command/details/keep/keep_texts.h"
#include "framework/app_context.h"
#include "session/backup/api_task.h"
#include "session/backup/keep_sheet.h"
#include "session/backup/keeper_tasks.h"

namespace vorlamen::command::details {

// What the keep sheet reaches outside the page; `session_keep_services` gives the real ones.
struct KeepServices {
    // The keepers and pending invitations of an account item, in row order.
    std::function<backup::ItemKeepers(const vault::ItemId&)> keepers;
    std::function<backup::AccountFuture<sync::BackupCopyOutcome>(const vault::ItemId&,
                                                                 std::string email)>
        invite;
    std::function<backup::AccountFuture<sync::BackupCopyOutcome>(
        const sync::VerifiedBackupInvitation&)>
        resend;
    std::function<backup::AccountFuture<void>(const sync::VerifiedBackupInvitation&)> cancel;
    // The safety code waiting to be compared with the invitee, if any.
    std::function<std::optional<std::string>(const sync::VerifiedBackupInvitation&)> safety_code;
    std::function<backup::AccountResult<void>(const sync::VerifiedBackupInvitation&)>
        confirm_invitee;
    // Starts the open confirmation's step for `port`.
    std::function<void(const std::shared_ptr<backup::KeepSheetPort>&)> confirm_dialog;
    // Who sees a new recovery code of the item, as one sentence.
    std::function<std::string(const vault::ItemId&)> new_code_text;
    std::function<void(const std::string&)> toast;
    std::function<void()> sync_now;
    // Who keeps the item and for whom it is kept, as the details page shows it.
    std::function<ShareSummary(const vault::ItemId&)> share_summary;
};

// Where the view takes the focus, what it redraws and what its inputs hold.
struct KeepViewHooks {
    std::function<void()> render;
    std::function<void()> focus_keep_input;
    std::function<void()> focus_menu;
    std::function<void()> focus_password;
    std::function<void()> focus_view;
    std::function<void(std::size_t entry)> scroll_to_entry;
    std::function<std::string()> keep_input_text;
    std::function<void()> clear_keep_input;
    // The password field's text moved into a wiping buffer, the field cleared.
    std::function<vault::SecretString()> take_password;
    std::function<void()> clear_password;
};

// An event of the keep sheet's e-mail input.
enum class KeepInputEvent : std::uint8_t { Changed, Enter };

class KeepController final : public backup::KeepSheetPort,
                             public std::enable_shared_from_this<KeepController> {
  public:
    // `owner` is the QObject the answers wait under (the view); `controller` holds the state.
    KeepController(DetailsController& controller, KeepServices services, QObject* owner);

    // Fills the page's keep hooks with this controller's operations.
    void install_hooks(DetailsHooks& hooks);
    void set_view_hooks(KeepViewHooks hooks) { view_ = std::move(hooks); }

    [[nodiscard]] const Details& details() const noexcept { return controller_.state(); }
    [[nodiscard]] backup::ItemKeepers entries() const;

    // The sheet.
    void move_keep_selection(int step);
    void on_keep_input_event(KeepInputEvent event);
    void invite_keeper();
    void run_keep_entry_action(std::size_t index, std::size_t item);
    void resend_keep_invitation(const sync::VerifiedBackupInvitation& invitation);
    void cancel_keep_invitation(const sync::VerifiedBackupInvitation& invitation);
    // The label of row `index`'s menu entry `position`.
    [[nodiscard]] std::string option_label(std::size_t index, std::size_t position) const;
    // After the backup state changed: an account item whose keepers' summary changed is read
    // again with its revealed values set aside (put back when it still shows, wiped when not);
    // the row keys follow, and a selection whose entry moved is dropped.
    void on_backup_state_changed();

    // The confirmations. The check of a safety code shares the dialog slot with no landed
    // dialog in it.
    void open_keep_dialog(backup::KeepDialog dialog);
    void open_check_keeper(CheckKeeper check);
    void close_keep_dialog();
    void cancel_keep_dialog();
    void toggle_new_code();
    void confirm();
    void on_password_event(backup::PasswordEvent event);
    [[nodiscard]] const std::optional<CheckKeeper>& check_keeper() const noexcept { return check_; }
    // The open confirmation's texts; none when none is open.
    [[nodiscard]] std::optional<KeepDialogTexts> dialog_texts() const;
    // The error under the password field, and the one under the controls.
    [[nodiscard]] std::optional<std::string> password_error() const;
    [[nodiscard]] std::optional<std::string> controls_error() const;

    // The landed port.
    backup::KeepSheet& sheet() override;
    vault::SecretString take_password() override;
    void focus_password() override;
    void render() override;
    void show_outcome(std::optional<std::string> success, std::optional<std::string> error,
                      bool left) override;

  private:
    Details& state() noexcept { return controller_.state(); }
    void redraw() const;
    void focus(const std::function<void()>& hook) const;
    [[nodiscard]] bool recovery_item() const;
    [[nodiscard]] bool same_sheet(std::uint64_t generation) const;
    // Ends a task of the sheet opened at `generation`: the success toast or the failure's text.
    void end_task(std::uint64_t generation, const std::optional<std::string>& success,
                  const std::optional<std::string>& failure, bool clear_input);

    DetailsController& controller_;
    KeepServices services_;
    KeepViewHooks view_;
    QPointer<QObject> owner_;
    std::optional<CheckKeeper> check_;
    backup::KeepSheet closed_dialog_;  // what `sheet()` gives while none is open
};

// The real services over `context` (which outlives the controller).
[[nodiscard]] KeepServices session_keep_services(framework::AppContext& context, QWidget* window);

}  // namespace vorlamen::command::details
