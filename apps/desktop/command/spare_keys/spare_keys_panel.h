#pragma once

// The card at the foot of the home list that reminds the user of the spare keys nobody keeps, or
// shows the invitation on its way, and the invite part that leaves both keys with one person.
// The state sits beside the command window's record, which holds the spare keys' status; the
// view draws what `card` and `invite_state` give and forwards its events, so all of this is
// tested without a display. The panel is held in a `std::shared_ptr`; answers that find it
// gone, or its owner gone, are dropped.

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "command/notices/home_notices.h"
#include "framework/app_context.h"
#include "session/backup/api_task.h"
#include "session/backup/keeper_tasks.h"

namespace vorlamen::command::spare_keys {

// What the card shows, translated.
struct SpareKeysCard {
    enum class Action : std::uint8_t { None, Leave, Resend, Check };
    std::string title;
    bool both = false;  // the two-key illustration
    std::string line;
    std::optional<std::string> badge;  // "1 of 2"
    Action action = Action::None;
    std::string action_label;
    friend bool operator==(const SpareKeysCard&, const SpareKeysCard&) = default;
};

// The card of `status` (a state of 0, 1 or 2). `check_due`: the keeper accepted the recovery
// code and their safety code waits to be compared.
[[nodiscard]] SpareKeysCard spare_keys_card(const SpareKeyStatus& status, bool check_due);

// The open invite part.
struct SpareKeysInvite {
    std::optional<std::string> error;
    bool recovery = true;
    bool key = true;
    bool sending = false;
    std::uint64_t opening = 0;  // which opening of the part this is
    friend bool operator==(const SpareKeysInvite&, const SpareKeysInvite&) = default;
};

// What the panel reaches outside; `session_spare_keys_services` gives the real ones.
struct SpareKeysServices {
    // The account's own item of a kind; none when it is missing.
    std::function<std::optional<vault::ItemId>(backup::CodeKind)> item_for_kind;
    std::function<backup::ItemKeepers(const vault::ItemId&)> keepers;
    std::function<backup::AccountFuture<sync::BackupCopyOutcome>(const vault::ItemId&,
                                                                 std::string email)>
        give_copy;
    std::function<backup::AccountFuture<sync::BackupCopyOutcome>(
        const sync::VerifiedBackupInvitation&)>
        resend;
    // Whether the invitee's safety code waits to be compared.
    std::function<bool(const sync::VerifiedBackupInvitation&)> check_due;
    // The open session's own address; empty without one.
    std::function<std::string()> own_email;
    // The item's details with its keep sheet.
    std::function<void(const vault::ItemId&)> open_item_share;
    std::function<void()> open_account_settings;
    // Closes the command window's open menu.
    std::function<void()> close_menu;
    std::function<void(const std::string& text, const std::optional<std::string>& detail)> toast;
};

// Where the view takes the focus, what it redraws and what its e-mail field holds.
struct SpareKeysViewHooks {
    std::function<void()> render;
    std::function<void()> focus_email;
    std::function<void()> focus_search;
    std::function<std::string()> email_text;
};

// An event of the invite part's e-mail field.
enum class EmailEvent : std::uint8_t { Changed, Enter };

// What a run of copies or resends came to: the success text when any succeeded, the first
// failure's text when any failed.
struct SpareKeysOutcome {
    std::optional<std::string> success;
    std::optional<std::string> failure;
    friend bool operator==(const SpareKeysOutcome&, const SpareKeysOutcome&) = default;
};

// One started operation: its future and the kind of the item it acts on.
struct StartedCopy {
    backup::AccountFuture<sync::BackupCopyOutcome> future;
    backup::CodeKind kind = backup::CodeKind::RecoveryCode;
};

// The text of a run's answers, each worded by its own item's kind: both kinds shared directly
// with one person read "<name> now keeps your spare keys"; otherwise the first success's text.
[[nodiscard]] SpareKeysOutcome spare_keys_outcome(
    const std::vector<std::pair<backup::CodeKind, backup::AccountResult<sync::BackupCopyOutcome>>>&
        answers,
    const std::string& email, bool resend);

// The services that reach the backup state, the account service and the open vault of
// `context` (which outlives them); the window's own (opening an item or the settings, closing
// its menu, toasts) are left empty.
[[nodiscard]] SpareKeysServices backup_spare_keys_services(framework::AppContext& context);

class SpareKeysPanel final : public std::enable_shared_from_this<SpareKeysPanel> {
  public:
    // `status` is the command window's record of the spare keys (it outlives the panel);
    // `owner` is the QObject the answers wait under (the view).
    SpareKeysPanel(const std::optional<SpareKeyStatus>& status, SpareKeysServices services,
                   QObject* owner);

    void set_view_hooks(SpareKeysViewHooks hooks) { view_ = std::move(hooks); }

    // The card to draw, none without a status. Worked out again only when the status or the
    // display language changed.
    [[nodiscard]] const std::optional<SpareKeysCard>& card();
    [[nodiscard]] const std::optional<SpareKeysInvite>& invite_state() const noexcept {
        return invite_;
    }
    [[nodiscard]] bool resending() const noexcept { return resending_; }

    // The card's button: opens the key's item, toggles the invite part, resends the waiting
    // invitations, or opens the item whose keeper's safety code waits.
    void primary_action();
    // The invite part's Invite and the field's Enter.
    void invite();
    void on_email_event(EmailEvent event);
    void set_spare_key(backup::CodeKind kind, bool checked);
    // A press on the backdrop.
    void close_invite();

    // Apply the end of a run: an invitation (of the part opened as `opening`) or a resend.
    void finish_invite(const SpareKeysOutcome& outcome, std::uint64_t opening);
    void finish_resend(const SpareKeysOutcome& outcome);
    // Asks the view to draw the panel again.
    void redraw() const;

  private:
    void open_invite();
    // Drops the part; when one was open, the search field takes the focus.
    void drop_invite();
    [[nodiscard]] bool check_due() const;
    [[nodiscard]] std::optional<sync::VerifiedBackupInvitation> waiting_invitation(
        backup::CodeKind kind) const;
    // Awaits `started` one after the other, then gives their outcome to `done` on this panel.
    void await_all(std::vector<StartedCopy> started, std::string email, bool resend,
                   std::function<void(SpareKeysPanel&, const SpareKeysOutcome&)> done);

    const std::optional<SpareKeyStatus>& status_;
    SpareKeysServices services_;
    SpareKeysViewHooks view_;
    QPointer<QObject> owner_;
    std::optional<SpareKeysInvite> invite_;
    bool resending_ = false;
    std::uint64_t openings_ = 0;
    // The status the card was worked out for, and the card.
    std::optional<SpareKeyStatus> seen_;
    // The language the card's texts were made in: another one makes them again.
    std::string seen_locale_;
    std::optional<SpareKeysCard> card_;
};

}  // namespace vorlamen::command::spare_keys
