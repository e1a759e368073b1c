/*
 * Drives the sheet that lists an item's keepers and invitations, and the confirmation dialog that
 * can open over it. Input events and hooks change the shared details state and then ask the view
 * to redraw. Invite, resend and cancel mark the sheet busy, start a request and finish in
 * `end_task`, which uses the sheet's generation to tell whether the sheet that asked is still
 * open. Dialog steps that take longer run through the port methods near the end, which give them
 * the password and take their outcome. Services and view hooks may be left empty, and the code
 * tests them before a call.
 */
#include "command/details/keep/keep_controller.h"

#include <QString>
#include <utility>
#include <variant>
#include <vector>

#include "account/error_text.h"
#include "account/keepers/keeper_invite.h"
#include "account/texts/settings_texts.h"
#include "base/i18n/translate.h"
#include "command/details/details_source.h"
#include "command/details/share/share_panel.h"
#include "session/backup/backup_state.h"
#include "session/backup/backup_texts.h"
#include "session/sync/sync_triggers.h"
#include "vault/base/unicode.h"
#include "window/toast.h"

namespace vorlamen::command::details {
namespace {

// Hands the settled result of `future` to `apply`, with `owner` as the context of the
// continuation. The chain is detached, so nobody can wait for it; the callbacks passed in hold the
// controller weakly and return early when it is gone.
template <class T, class Apply>
void await(backup::AccountFuture<T> future, QObject* owner, Apply apply) {
    std::move(future)
        .then(
            owner,
            [apply = std::move(apply)](framework::TaskResult<backup::AccountResult<T>> r) mutable {
                apply(backup::settled(std::move(r)));
            })
        .detach();
}

// Keepers come first and invitations after them, the same order in which a row index counts
// through the entries. `same_keys` relies on that order and on the prefixes `row_keys` writes; if
// either differed, it would report a change for any list with rows.
std::vector<std::string> keys_of(const backup::ItemKeepers& entries) {
    std::vector<std::string> keepers;
    std::vector<std::string> invited;
    keepers.reserve(entries.keepers.size());
    invited.reserve(entries.invitations.size());
    for (const auto& keeper : entries.keepers) {
        keepers.push_back(keeper.email);
    }
    for (const auto& invitation : entries.invitations) {
        invited.push_back(invitation.email);
    }
    return row_keys(keepers, invited);
}

bool is_key(std::string_view key, std::string_view prefix, std::string_view email) {
    return key.size() == prefix.size() + email.size() && key.starts_with(prefix) &&
           key.ends_with(email);
}

// Whether `keys` are the row keys of `entries` already, checked without building them: the
// common answer to a state change that touched other items.
bool same_keys(const std::vector<std::string>& keys, const backup::ItemKeepers& entries) {
    if (keys.size() != entries.keepers.size() + entries.invitations.size()) {
        return false;
    }
    // One index runs on through both loops; the size test above keeps it inside `keys`.
    std::size_t i = 0;
    for (const auto& keeper : entries.keepers) {
        if (!is_key(keys[i++], "keeper ", keeper.email)) {
            return false;
        }
    }
    for (const auto& invitation : entries.invitations) {
        if (!is_key(keys[i++], "invited ", invitation.email)) {
            return false;
        }
    }
    return true;
}

}  // namespace

KeepController::KeepController(DetailsController& controller, KeepServices services, QObject* owner)
    : controller_(controller), services_(std::move(services)), owner_(owner) {}

// The hooks hold the controller weakly, so they neither keep it alive nor act once it is gone.
// `weak_from_this` gives an empty pointer until a `shared_ptr` owns the object, so hooks installed
// before that would do nothing.
void KeepController::install_hooks(DetailsHooks& hooks) {
    std::weak_ptr<KeepController> weak = weak_from_this();
    hooks.move_keep_selection = [weak](int step) {
        if (auto c = weak.lock()) {
            c->move_keep_selection(step);
        }
    };
    hooks.send_keep_invitation = [weak] {
        if (auto c = weak.lock()) {
            c->invite_keeper();
        }
    };
    hooks.run_keep_entry_action = [weak](std::size_t row, std::size_t position) {
        if (auto c = weak.lock()) {
            c->run_keep_entry_action(row, position);
        }
    };
    // The notices ask for a new code on the own recovery-code item and for leaving an item
    // someone shared.
    hooks.open_keep_dialog = [weak] {
        auto c = weak.lock();
        if (!c) {
            return;
        }
        const DetailsModel& model = c->details().model;
        if (model.account_role == 0 && model.keep_hint != 0) {
            c->open_keep_dialog({backup::KeepDialog::NewCode{}});
        } else if (model.owner_name) {
            c->open_keep_dialog({backup::KeepDialog::Leave{}});
        }
    };
    hooks.close_keep_dialog = [weak] {
        if (auto c = weak.lock()) {
            c->cancel_keep_dialog();
        }
    };
}

// Asks the service afresh on each call, so an index remembered from an earlier call may be past
// the end by now. Callers check it against keepers plus invitations before they use it.
backup::ItemKeepers KeepController::entries() const {
    return services_.keepers ? services_.keepers(details().item_id) : backup::ItemKeepers{};
}

void KeepController::redraw() const {
    if (view_.render) {
        view_.render();
    }
}

void KeepController::focus(const std::function<void()>& hook) const {
    if (hook) {
        hook();
    }
}

// Only hint 1 counts here, while the invite and resend texts go by any hint other than 0.
bool KeepController::recovery_item() const {
    return details().model.account_role == 0 && details().model.keep_hint == 1;
}

// A request can outlive the sheet that started it. Comparing generations keeps its answer away
// from a sheet opened since for the same or another item.
bool KeepController::same_sheet(std::uint64_t generation) const {
    return details().keep_sheet && details().keep_sheet->generation == generation;
}

// --- the sheet ----------------------------------------------------------------------------------

void KeepController::move_keep_selection(int step) {
    Details& d = state();
    // The open row menu belongs to the selected entry, so the selection must not move under it.
    if (!d.keep_sheet || d.keep_sheet->row_menu_open) {
        return;
    }
    const backup::ItemKeepers rows = entries();
    const std::size_t n = rows.keepers.size() + rows.invitations.size();
    if (n == 0) {
        return;
    }
    // Position 0 is the input, 1..n the entries; the walk wraps both ways.
    const std::size_t positions = n + 1;
    // With 2 keepers and 1 invitation there are 4 positions. Down from entry 2 (position 3) gives
    // (3 + 1) % 4 = 0, the input; up from the input gives (0 + 4 - 1) % 4 = 3, entry 2 again.
    // Adding `positions` before subtracting keeps the unsigned value from wrapping below zero.
    const std::size_t current = d.keep_sheet->target ? *d.keep_sheet->target + 1 : 0;
    const std::size_t next =
        step < 0 ? (current + positions - 1) % positions : (current + 1) % positions;
    if (next == 0) {
        d.keep_sheet->target.reset();
    } else {
        d.keep_sheet->target = next - 1;
        if (view_.scroll_to_entry) {
            view_.scroll_to_entry(next - 1);
        }
    }
    redraw();
}

void KeepController::on_keep_input_event(KeepInputEvent event) {
    Details& d = state();
    if (!d.keep_sheet) {
        return;
    }
    switch (event) {
        case KeepInputEvent::Changed:
            // Typing takes the selection back to the input and drops an error about the earlier
            // text. With neither present the redraw is skipped, so ordinary typing costs nothing
            // here.
            if (d.keep_sheet->target || d.keep_sheet->error) {
                d.keep_sheet->target.reset();
                d.keep_sheet->error.reset();
                redraw();
            }
            return;
        case KeepInputEvent::Enter:
            if (d.keep_sheet->target) {
                const std::size_t index = *d.keep_sheet->target;
                const backup::ItemKeepers rows = entries();
                // The list may have shrunk since the entry was selected, and a running request
                // must finish before another action can be chosen.
                if (index < rows.keepers.size() + rows.invitations.size() && !d.keep_sheet->busy) {
                    d.keep_sheet->row_menu_open = true;
                    d.keep_sheet->menu_choice = 0;
                    // This flag repeats the sheet's own `row_menu_open` on the details state. The
                    // two are set and cleared together, so change both or neither.
                    d.keep_row_menu_open = true;
                    focus(view_.focus_menu);
                    redraw();
                }
            } else {
                invite_keeper();
            }
            return;
    }
}

// Sends the trimmed input as an invitation. It does nothing without a sheet, during another
// request or on blank input; a refused address is reported before the sheet turns busy, so it can
// be corrected and sent again.
void KeepController::invite_keeper() {
    Details& d = state();
    if (!d.keep_sheet || d.keep_sheet->busy || !view_.keep_input_text) {
        return;
    }
    const std::string typed = view_.keep_input_text();
    const std::string email(vault::trim(typed));
    if (email.empty()) {
        return;
    }
    if (auto refused = onboarding::validate_keeper_email(email, d.model.account_email)) {
        d.keep_sheet->error = std::move(*refused);
        redraw();
        return;
    }
    // `busy` holds back the other requests until `end_task` clears it; `sending` is set for a new
    // invitation only, not for resend or cancel.
    d.keep_sheet->busy = true;
    d.keep_sheet->sending = true;
    d.keep_sheet->error.reset();
    redraw();
    const std::uint64_t generation = d.keep_sheet->generation;
    const bool recovery = d.model.keep_hint != 0;
    // A missing service becomes a future that has already failed, so this case also passes through
    // `end_task` and the sheet doesn't stay busy.
    auto future = services_.invite ? services_.invite(d.item_id, email)
                                   : backup::ready_future<sync::BackupCopyOutcome>(
                                         std::unexpected(backup::internal_error()));
    std::weak_ptr<KeepController> weak = weak_from_this();
    await(
        std::move(future), owner_.data(),
        [weak, generation, email, recovery](backup::AccountResult<sync::BackupCopyOutcome> result) {
            auto c = weak.lock();
            if (!c) {
                return;
            }
            if (result) {
                c->end_task(generation, keep_success_text(*result, email, false, recovery),
                            std::nullopt, true);
            } else {
                c->end_task(generation, std::nullopt, error_message_text(result.error()), false);
            }
        });
}

// Finishes an invite, resend or cancel. If another sheet is open by now, or none, the outcome
// appears only as a toast and the sheet state stays untouched: an answer for generation 3 must not
// clear the busy mark of generation 4. On the same sheet a failure stays in the sheet as its error
// and the typed address is kept; a success clears the error, empties the input if asked to and
// shows the toast.
void KeepController::end_task(std::uint64_t generation, const std::optional<std::string>& success,
                              const std::optional<std::string>& failure, bool clear_input) {
    if (!same_sheet(generation)) {
        if (success && services_.toast) {
            services_.toast(*success);
        } else if (failure && services_.toast) {
            services_.toast(*failure);
        }
        redraw();
        return;
    }
    DetailsKeepSheet& sheet = *state().keep_sheet;
    sheet.busy = false;
    sheet.sending = false;
    if (failure) {
        sheet.error = *failure;
    } else {
        sheet.error.reset();
        if (clear_input && view_.clear_keep_input) {
            view_.clear_keep_input();
        }
        if (success && services_.toast) {
            services_.toast(*success);
        }
    }
    redraw();
}

// `index` counts keepers first, then invitations: with 2 keepers, index 2 is the first invitation.
// `item` is the menu position. For an invitation 0 resends it or opens the safety code check and 1
// cancels it; for a keeper 1 asks to confirm the removal and 0 does nothing.
void KeepController::run_keep_entry_action(std::size_t index, std::size_t item) {
    Details& d = state();
    const backup::ItemKeepers rows = entries();
    if (item > 1 || index >= rows.keepers.size() + rows.invitations.size()) {
        return;
    }
    // The menu closes before the action runs, so that a dialog opened below takes the focus last.
    if (d.keep_sheet && d.keep_sheet->row_menu_open) {
        d.keep_sheet->row_menu_open = false;
        d.keep_row_menu_open = false;
        focus(view_.focus_keep_input);
        redraw();
    }
    if (index >= rows.keepers.size()) {
        const sync::VerifiedBackupInvitation& invitation =
            rows.invitations[index - rows.keepers.size()];
        if (item == 1) {
            cancel_keep_invitation(invitation);
            return;
        }
        // A joined invitee waits for their safety code to be compared before the recovery code
        // leaves; without that check they would wait forever.
        if (services_.safety_code) {
            if (auto code = services_.safety_code(invitation)) {
                open_check_keeper({invitation, std::move(*code)});
                return;
            }
        }
        resend_keep_invitation(invitation);
        return;
    }
    if (item == 0) {
        return;
    }
    const backup::Keeper& keeper = rows.keepers[index];
    backup::KeepDialog::RemoveKeeper remove;
    remove.display = keeper.name.value_or(keeper.email);
    remove.email = keeper.email;
    remove.person_id = keeper.person_id;
    remove.recovery_code = recovery_item();
    // For the recovery code the new-code choice starts switched on, and `toggle_new_code` can
    // change it only in that case.
    remove.new_code = remove.recovery_code;
    open_keep_dialog({std::move(remove)});
}

// Follows the same busy and generation steps as `invite_keeper`, but leaves the input text alone,
// since it may hold another address.
void KeepController::resend_keep_invitation(const sync::VerifiedBackupInvitation& invitation) {
    Details& d = state();
    if (!d.keep_sheet || d.keep_sheet->busy) {
        return;
    }
    d.keep_sheet->busy = true;
    d.keep_sheet->error.reset();
    redraw();
    const std::uint64_t generation = d.keep_sheet->generation;
    const bool recovery = d.model.keep_hint != 0;
    auto future = services_.resend ? services_.resend(invitation)
                                   : backup::ready_future<sync::BackupCopyOutcome>(
                                         std::unexpected(backup::internal_error()));
    std::weak_ptr<KeepController> weak = weak_from_this();
    // The address is copied into the callback because `invitation` can refer to the caller's local
    // list, which is gone by the time the answer arrives.
    await(std::move(future), owner_.data(),
          [weak, generation, email = invitation.email,
           recovery](backup::AccountResult<sync::BackupCopyOutcome> result) {
              auto c = weak.lock();
              if (!c) {
                  return;
              }
              if (result) {
                  c->end_task(generation, keep_success_text(*result, email, true, recovery),
                              std::nullopt, false);
              } else {
                  c->end_task(generation, std::nullopt, error_message_text(result.error()), false);
              }
          });
}

void KeepController::cancel_keep_invitation(const sync::VerifiedBackupInvitation& invitation) {
    Details& d = state();
    if (!d.keep_sheet || d.keep_sheet->busy) {
        return;
    }
    d.keep_sheet->busy = true;
    d.keep_sheet->error.reset();
    redraw();
    const std::uint64_t generation = d.keep_sheet->generation;
    auto future = services_.cancel
                      ? services_.cancel(invitation)
                      : backup::ready_future<void>(std::unexpected(backup::internal_error()));
    std::weak_ptr<KeepController> weak = weak_from_this();
    await(std::move(future), owner_.data(), [weak, generation](backup::AccountResult<void> result) {
        auto c = weak.lock();
        if (!c) {
            return;
        }
        // A success passes no text at all, so `end_task` shows no toast and only clears the busy
        // mark and the error.
        c->end_task(
            generation, std::nullopt,
            result ? std::nullopt : std::optional<std::string>(error_message_text(result.error())),
            false);
    });
}

std::string KeepController::option_label(std::size_t index, std::size_t position) const {
    const backup::ItemKeepers rows = entries();
    const bool invitation = index >= rows.keepers.size();
    bool to_check = false;
    // Asks for the safety code under the same conditions as `run_keep_entry_action`, so the label
    // names the step that choosing it would take. An index past the end counts as an invitation
    // with nothing to check.
    if (invitation && position == 0 && services_.safety_code &&
        index - rows.keepers.size() < rows.invitations.size()) {
        to_check = services_.safety_code(rows.invitations[index - rows.keepers.size()]).has_value();
    }
    return keep_option_label(invitation, to_check, position);
}

// Brings the details and the open sheet in line with a changed backup state. The details are
// refreshed only when the share summary differs; the sheet's selection is reconsidered only when
// its row keys do.
void KeepController::on_backup_state_changed() {
    Details& d = state();
    if (d.model.account_role <= 1 && services_.share_summary &&
        services_.share_summary(d.item_id) != d.share_summary) {
        // Revealed values are put aside during the refresh and put back only when it succeeds;
        // otherwise they stay hidden. The `clear` is needed because a moved-from vector has no
        // guaranteed content.
        std::vector<RevealedValue> aside = std::move(d.revealed);
        d.revealed.clear();
        if (controller_.refresh()) {
            controller_.state().revealed = std::move(aside);
        }
    }
    if (!d.keep_sheet) {
        redraw();
        return;
    }
    const backup::ItemKeepers rows = entries();
    DetailsKeepSheet& sheet = *d.keep_sheet;
    if (same_keys(sheet.row_keys, rows)) {
        redraw();
        return;
    }
    std::vector<std::string> keys = keys_of(rows);
    // The selection survives only if the same key still stands at the same index. With rows A, B,
    // C and B selected, removing A leaves C at index 1, so the selection is dropped; otherwise
    // Enter would open the menu for another person. It does not follow B to its new place.
    if (sheet.target) {
        const std::size_t i = *sheet.target;
        const bool in_old = i < sheet.row_keys.size();
        const bool in_new = i < keys.size();
        const bool kept =
            (in_old && in_new && sheet.row_keys[i] == keys[i]) || (!in_old && !in_new);
        if (!kept) {
            const bool menu_was_open = sheet.row_menu_open;
            sheet.target.reset();
            sheet.row_menu_open = false;
            d.keep_row_menu_open = false;
            // The focus was in the menu that has just gone, so it returns to the input.
            if (menu_was_open) {
                focus(view_.focus_keep_input);
            }
        }
    }
    // Replaced last, since the comparison above needs the old keys.
    sheet.row_keys = std::move(keys);
    redraw();
}

// --- the confirmations --------------------------------------------------------------------------

void KeepController::open_keep_dialog(backup::KeepDialog dialog) {
    Details& d = state();
    d.menu_open = false;
    check_.reset();
    backup::KeepSheet opened;
    opened.item = d.item_id;
    opened.dialog = std::move(dialog);
    // Must be read before `opened` is moved into the state.
    const bool asks = backup::needs_password(*opened.dialog);
    d.keep_dialog = std::move(opened);
    if (view_.clear_password) {
        view_.clear_password();
    }
    focus(asks ? view_.focus_password : view_.focus_view);
    redraw();
}

// The safety code check uses the same `keep_dialog` slot but leaves its `dialog` empty; `check_`
// carries the content. Code that reads the slot therefore has to test `check_` or `dialog` first.
void KeepController::open_check_keeper(CheckKeeper check) {
    Details& d = state();
    d.menu_open = false;
    backup::KeepSheet opened;
    opened.item = d.item_id;
    d.keep_dialog = std::move(opened);
    check_ = std::move(check);
    if (view_.clear_password) {
        view_.clear_password();
    }
    focus(view_.focus_view);
    redraw();
}

// Closes either kind of dialog and empties the password field. The sheet may still be open beneath
// it, in which case the focus goes back to its input.
void KeepController::close_keep_dialog() {
    Details& d = state();
    d.keep_dialog.reset();
    check_.reset();
    if (view_.clear_password) {
        view_.clear_password();
    }
    focus(d.keep_sheet ? view_.focus_keep_input : view_.focus_view);
    redraw();
}

void KeepController::cancel_keep_dialog() {
    // A dialog that is busy can't be cancelled; it stays until its running step reports the
    // outcome.
    if (details().keep_dialog && !details().keep_dialog->busy) {
        close_keep_dialog();
    }
}

void KeepController::toggle_new_code() {
    Details& d = state();
    if (!d.keep_dialog || d.keep_dialog->busy || !d.keep_dialog->dialog) {
        return;
    }
    auto* remove = std::get_if<backup::KeepDialog::RemoveKeeper>(&d.keep_dialog->dialog->value);
    if (remove == nullptr || !remove->recovery_code) {
        return;
    }
    remove->new_code = !remove->new_code;
    d.keep_dialog->error.reset();
    // Whether a password is needed is asked again after the switch, so the focus follows the
    // choice just made.
    focus(backup::needs_password(*d.keep_dialog->dialog) ? view_.focus_password : view_.focus_view);
    redraw();
}

// Carries out the open dialog. A safety code check is answered at once and handled here; anything
// else goes to the service with this controller as its port, which reads the password and reports
// through `show_outcome`.
void KeepController::confirm() {
    Details& d = state();
    if (!d.keep_dialog || d.keep_dialog->busy) {
        return;
    }
    if (check_) {
        const auto result =
            services_.confirm_invitee
                ? services_.confirm_invitee(check_->invitation)
                : backup::AccountResult<void>(std::unexpected(backup::internal_error()));
        if (result) {
            close_keep_dialog();
            if (services_.toast) {
                services_.toast(i18n::translate("backup.checkDone"));
            }
            return;
        }
        // The server code "keys_changed" has a sentence of its own; other failures use the general
        // text. Either way the dialog stays open with the error.
        const std::string* code = result.error().server_code();
        d.keep_dialog->error = code != nullptr && *code == "keys_changed"
                                   ? i18n::translate("backup.keysChanged")
                                   : error_message_text(result.error());
        redraw();
        return;
    }
    if (services_.confirm_dialog) {
        services_.confirm_dialog(shared_from_this());
    }
}

// Enter confirms, and typing removes the error of the last try. With no dialog open `sheet`
// returns an empty stand-by object, so the change is ignored.
void KeepController::on_password_event(backup::PasswordEvent event) {
    switch (event) {
        case backup::PasswordEvent::Enter:
            confirm();
            return;
        case backup::PasswordEvent::Changed: {
            backup::KeepSheet& open = sheet();
            if (open.dialog && open.error) {
                open.error.reset();
                redraw();
            }
            return;
        }
        case backup::PasswordEvent::Focus:
        case backup::PasswordEvent::Blur:
            return;
    }
}

// Gives nothing when no dialog is open. The safety code check comes first because its `dialog` is
// empty, and the new-code text is looked up only for the dialog that shows it.
std::optional<KeepDialogTexts> KeepController::dialog_texts() const {
    const auto& open = details().keep_dialog;
    if (!open) {
        return std::nullopt;
    }
    if (check_) {
        return check_keeper_texts(*check_);
    }
    if (!open->dialog) {
        return std::nullopt;
    }
    const bool new_code = std::holds_alternative<backup::KeepDialog::NewCode>(open->dialog->value);
    return keep_dialog_texts(*open->dialog, details().model.owner_name.value_or(std::string()),
                             new_code && services_.new_code_text
                                 ? services_.new_code_text(details().item_id)
                                 : std::string());
}

// A wrong password shows under the field; the landed step gives it as its sentence.
std::optional<std::string> KeepController::password_error() const {
    const auto& open = details().keep_dialog;
    if (!open || !open->error || check_ || !open->dialog ||
        !backup::needs_password(*open->dialog)) {
        return std::nullopt;
    }
    // The error is recognised by its translated sentence, so a step that words a wrong password
    // differently would have it shown by `controls_error` instead.
    return *open->error == i18n::translate("errors.wrongPassword") ? open->error : std::nullopt;
}

// Takes whatever error `password_error` does not claim, so an error appears in one of the two
// places and never in both.
std::optional<std::string> KeepController::controls_error() const {
    const auto& open = details().keep_dialog;
    if (!open || !open->error || password_error()) {
        return std::nullopt;
    }
    return open->error;
}

// --- the landed port ----------------------------------------------------------------------------

backup::KeepSheet& KeepController::sheet() {
    if (state().keep_dialog) {
        return *state().keep_dialog;
    }
    closed_dialog_ = backup::KeepSheet{};
    return closed_dialog_;
}

vault::SecretString KeepController::take_password() {
    return view_.take_password ? view_.take_password() : vault::SecretString();
}

void KeepController::focus_password() {
    focus(view_.focus_password);
}

void KeepController::render() {
    redraw();
}

// Ends a step started by `confirm`. An error keeps the dialog open and lifts its busy mark, so the
// user can try again; without one the dialog closes and the success text is shown. When `left` is
// set, the view also goes back from the item and a sync is started.
void KeepController::show_outcome(std::optional<std::string> success,
                                  std::optional<std::string> error, bool left) {
    Details& d = state();
    if (error) {
        if (d.keep_dialog) {
            d.keep_dialog->busy = false;
            d.keep_dialog->error = std::move(error);
        }
        redraw();
        return;
    }
    close_keep_dialog();
    if (success && services_.toast) {
        services_.toast(*success);
    }
    if (left) {
        controller_.go_back();
        if (services_.sync_now) {
            services_.sync_now();
        }
    }
}

// --- the real services --------------------------------------------------------------------------

KeepServices session_keep_services(framework::AppContext& context, QWidget* window) {
    framework::AppContext* ctx = &context;
    QPointer<QWidget> toast_window(window);
    KeepServices services;
    services.keepers = [ctx](const vault::ItemId& item) {
        // The state is looked up on each call because it can be absent; the item then counts as
        // having no keepers.
        const backup::State* state = backup::find_backup_state(*ctx);
        return state != nullptr ? backup::item_keepers(*state, item) : backup::ItemKeepers{};
    };
    services.invite = [ctx](const vault::ItemId& item, std::string email) {
        return backup::start_give_keeper_copy(*ctx, item, std::move(email));
    };
    services.resend = [ctx](const sync::VerifiedBackupInvitation& invitation) {
        return backup::start_resend_invitation(*ctx, invitation);
    };
    services.cancel = [ctx](const sync::VerifiedBackupInvitation& invitation) {
        return backup::start_cancel_invitation(*ctx, invitation);
    };
    services.safety_code = [ctx](const sync::VerifiedBackupInvitation& invitation) {
        return backup::invitee_safety_code(*ctx, invitation);
    };
    services.confirm_invitee = [ctx](const sync::VerifiedBackupInvitation& invitation) {
        return backup::confirm_invitee(*ctx, invitation);
    };
    services.confirm_dialog = [ctx](const std::shared_ptr<backup::KeepSheetPort>& port) {
        backup::confirm_keep_dialog(*ctx, port);
    };
    services.new_code_text = [ctx](const vault::ItemId& item) {
        const backup::State* state = backup::find_backup_state(*ctx);
        const auto summary = state != nullptr ? backup::backup_summary(*state, item) : std::nullopt;
        // Stays empty when there is no summary, which the text function can tell apart from a
        // summary with zero keepers.
        std::optional<settings::RecoveryCodeSummary> keepers;
        if (summary) {
            keepers.emplace();
            keepers->keeper_count = summary->keeper_count;
            for (const backup::Keeper& keeper : summary->keepers) {
                keepers->known.push_back({keeper.email, keeper.name});
            }
        }
        return settings::recovery_code_keepers_text(keepers);
    };
    services.toast = [ctx, toast_window](const std::string& message) {
        (void)window::show_toast(QString::fromStdString(message), std::nullopt, toast_window.data(),
                                 *ctx);
    };
    services.sync_now = [ctx] { syncing::sync_now(*ctx); };
    services.share_summary = [ctx](const vault::ItemId& item) {
        return details::share_summary(*ctx, item);
    };
    return services;
}

}  // namespace vorlamen::command::details
