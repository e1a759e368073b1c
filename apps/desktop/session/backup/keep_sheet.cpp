/*
 * Runs the keep sheet's open confirmation from the click to its outcome. `confirm_keep_dialog`
 * checks the sheet, takes the password, marks the sheet busy and starts one of three operations,
 * and `complete` brings the result back to the port. The busy flag links the two: it is set before
 * the start and cleared when the result arrives, and while it is set a second confirmation is
 * ignored.
 */
#include "session/backup/keep_sheet.h"

#include <utility>

#include "account/error_text.h"
#include "base/i18n/translate.h"
#include "session/backup/keeper_tasks.h"

namespace vorlamen::backup {

bool needs_password(const KeepDialog& dialog) noexcept {
    if (std::holds_alternative<KeepDialog::NewCode>(dialog.value)) {
        return true;
    }
    // Removing a keeper asks for the password only when both flags hold. A ticked `new_code` on an
    // item that isn't the recovery code needs none.
    const auto* remove = std::get_if<KeepDialog::RemoveKeeper>(&dialog.value);
    return remove != nullptr && remove->recovery_code && remove->new_code;
}

namespace {

// Awaits `operation` and shows its outcome on the port while it lives.
template <class T>
void complete(framework::AppContext& context, const std::shared_ptr<KeepSheetPort>& port,
              AccountFuture<T> operation, std::optional<std::string> success, bool left = false) {
    // The pending operation holds the port weakly, so closing the sheet lets the view go instead
    // of keeping it alive until the result comes.
    std::weak_ptr<KeepSheetPort> weak = port;
    std::move(operation)
        .then(
            context.root(),
            [weak, success = std::move(success), left](framework::TaskResult<AccountResult<T>> r) {
                auto alive = weak.lock();
                if (!alive) {
                    return;
                }
                AccountResult<T> result = settled(std::move(r));
                // Cleared before `show_outcome`, so the port may rely on the sheet being ready for
                // another confirmation.
                alive->sheet().busy = false;
                if (result) {
                    // A `success` of none together with no error still means it worked, as after
                    // removing a keeper without a new code.
                    alive->show_outcome(success, std::nullopt, left);
                } else {
                    alive->show_outcome(std::nullopt, error_message_text(result.error()), left);
                }
            })
        .detach();
}

}  // namespace

void confirm_keep_dialog(framework::AppContext& context,
                         const std::shared_ptr<KeepSheetPort>& port) {
    KeepSheet& sheet = port->sheet();
    if (!sheet.dialog || sheet.busy) {
        return;
    }
    // Wiped when it goes out of scope, whichever branch returns.
    vault::SecretString password = port->take_password();
    // A copy, so the references taken from it below stay valid even if the sheet's dialog is
    // replaced or closed during the calls.
    const KeepDialog dialog = *sheet.dialog;
    if (needs_password(dialog) && password.empty()) {
        port->focus_password();
        return;
    }
    // Set only after the password check; an early return above must leave the sheet usable.
    sheet.busy = true;
    sheet.error.reset();
    if (std::holds_alternative<KeepDialog::NewCode>(dialog.value)) {
        complete(context, port, request_new_recovery_code(context, std::move(password)),
                 i18n::translate("backup.newCodeDone"));
    } else if (std::holds_alternative<KeepDialog::Leave>(dialog.value)) {
        complete(context, port, leave_item(context, sheet.item), i18n::translate("sharing.left"),
                 true);
    } else {
        const auto& remove = std::get<KeepDialog::RemoveKeeper>(dialog.value);
        const bool with_code = remove.recovery_code && remove.new_code;
        // Whether a password is present is what asks for a new code further on, so it stays empty
        // for a plain removal even if something was typed.
        std::optional<vault::SecretString> given;
        if (with_code) {
            given.emplace(std::move(password));
        }
        complete(context, port,
                 remove_keeper_with_code(context, sheet.item, remove.person_id, std::move(given)),
                 with_code ? std::optional(i18n::translate("backup.newCodeDone")) : std::nullopt);
    }
    port->render();
}

void keep_password_event(framework::AppContext& context, const std::shared_ptr<KeepSheetPort>& port,
                         PasswordEvent event) {
    switch (event) {
        case PasswordEvent::Enter:
            confirm_keep_dialog(context, port);
            return;
        case PasswordEvent::Changed: {
            KeepSheet& sheet = port->sheet();
            // Without an error on show there is nothing to redraw, so ordinary typing costs no
            // render.
            if (sheet.dialog && sheet.error) {
                sheet.error.reset();
                port->render();
            }
            return;
        }
        case PasswordEvent::Focus:
        case PasswordEvent::Blur:
            return;
    }
}

}  // namespace vorlamen::backup
