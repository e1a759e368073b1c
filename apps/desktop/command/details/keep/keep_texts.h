#pragma once

// The words of the keep sheet and its confirmations: the toast after an invitation or a resend,
// the row menus' labels, and each confirmation's title, description, controls and buttons. No
// widget here; the texts come from the translation tables.

#include <cstddef>
#include <optional>
#include <string>

#include "session/backup/keep_sheet.h"
#include "sync/sharing/backup_invitations.h"

namespace vorlamen::command::details {

// The toast after a successful invitation (`resend` false) or resend of `email`: "Invitation
// sent/resent to <email>" when an e-mail went out, or, when the person has an account and keeps
// the item now, "<first name> now keeps your recovery code" (`recovery`) or "… account key".
// The person is looked up in the answer's people by address, trimmed and lower-cased on both
// sides; the address itself names them when nobody matches.
[[nodiscard]] std::string keep_success_text(const sync::BackupCopyOutcome& outcome,
                                            const std::string& email, bool resend, bool recovery);

// Who keeps the item now after an answer that shared it directly: the first name of the person
// at `email` among the answer's people (compared as above), else `email`; none when an
// invitation went out instead.
[[nodiscard]] std::optional<std::string> keep_success_name(const sync::BackupCopyOutcome& outcome,
                                                           const std::string& email);

// The label of a row menu's entry at `position` (0 or 1): for a keeper its access
// level and Remove; for an invitation Resend (or, when its invitee's safety code is waiting to
// be compared, "Check safety code") and Cancel.
[[nodiscard]] std::string keep_option_label(bool invitation, bool code_to_check,
                                            std::size_t position);

// Comparing an invitee's safety code before the recovery code is shared with them.
struct CheckKeeper {
    sync::VerifiedBackupInvitation invitation;
    std::string code;  // 60 digits
};

// What a confirmation shows, translated.
struct KeepDialogTexts {
    std::string title;
    std::string description;
    std::string confirm;
    std::string busy;
    bool danger = false;
    bool trash_icon = false;
    bool new_code_box = false;  // the "Make a new recovery code" box
    // The password field's hint, when the field is shown with one.
    std::optional<std::string> password_hint;
};

// The texts of `dialog` on an item whose owner is `owner` (empty when unknown). `new_code_text`
// is the sentence saying who sees a new code.
[[nodiscard]] KeepDialogTexts keep_dialog_texts(const backup::KeepDialog& dialog,
                                                const std::string& owner,
                                                const std::string& new_code_text);
[[nodiscard]] KeepDialogTexts check_keeper_texts(const CheckKeeper& check);

// The 60 digits as four lines of three 5-digit groups; other lengths come back as they are.
[[nodiscard]] std::string check_code_lines(const std::string& code);

}  // namespace vorlamen::command::details
