/*
 * Chooses and fills the translated texts for the keep sheet's toasts, its row menus and its
 * confirmations. The functions keep no state: the outcome, dialog or code passed in decides the
 * wording. The success toast first asks keep_success_name whether the item was shared at once, and
 * the two confirmation builders return the same struct, so the view draws both kinds in one way.
 */
#include "command/details/keep/keep_texts.h"

#include <variant>

#include "account/texts/settings_texts.h"
#include "base/i18n/translate.h"
#include "vault/base/unicode.h"

namespace vorlamen::command::details {
namespace {

bool same_address(std::string_view a, std::string_view b) {
    return vault::to_lower_case(vault::trim(a)) == vault::to_lower_case(vault::trim(b));
}

}  // namespace

// No value means that the outcome is not Shared. A shared outcome always gives a name: the first
// name of the person with this address, or the address as passed in when nobody in the list
// matches.
std::optional<std::string> keep_success_name(const sync::BackupCopyOutcome& outcome,
                                             const std::string& email) {
    const auto* shared = std::get_if<sync::BackupCopyOutcome::Shared>(&outcome.value);
    if (shared == nullptr) {
        return std::nullopt;
    }
    for (const sync::AccessPerson& person : shared->access.people) {
        if (same_address(person.email, email)) {
            return std::string(settings::first_name(person.email, person.name));
        }
    }
    return email;
}

// `resend` matters only when nothing was shared yet, and `recovery` only when it was.
std::string keep_success_text(const sync::BackupCopyOutcome& outcome, const std::string& email,
                              bool resend, bool recovery) {
    const std::optional<std::string> name = keep_success_name(outcome, email);
    if (!name) {
        return resend ? i18n::translate("backup.resent", {{"email", email}})
                      : i18n::translate("backup.invited", {{"email", email}});
    }
    return recovery ? i18n::translate("backup.sharedWith", {{"name", *name}})
                    : i18n::translate("backup.sharedKeyWith", {{"name", *name}});
}

// Position 0 is the first entry and any other position gives the removing one. `code_to_check`
// changes only the first entry of an invitation.
std::string keep_option_label(bool invitation, bool code_to_check, std::size_t position) {
    if (!invitation) {
        return position == 0 ? i18n::translate("details.shareLevels.view")
                             : i18n::translate("details.shareRemove");
    }
    if (position != 0) {
        return i18n::translate("backup.cancelInvite");
    }
    return code_to_check ? i18n::translate("backup.checkCode") : i18n::translate("backup.resend");
}

KeepDialogTexts keep_dialog_texts(const backup::KeepDialog& dialog, const std::string& owner,
                                  const std::string& new_code_text) {
    KeepDialogTexts texts;
    if (std::holds_alternative<backup::KeepDialog::NewCode>(dialog.value)) {
        texts.title = i18n::translate("backup.newCodeTitle");
        texts.description = new_code_text;
        texts.confirm = i18n::translate("backup.newCode");
        texts.busy = i18n::translate("common.generating");
        return texts;
    }
    if (std::holds_alternative<backup::KeepDialog::Leave>(dialog.value)) {
        texts.title = i18n::translate("sharing.leaveTitle");
        texts.description = i18n::translate("sharing.leaveDescription", {{"owner", owner}});
        texts.confirm = i18n::translate("details.leave");
        texts.busy = i18n::translate("common.leaving");
        texts.danger = true;
        return texts;
    }
    // Whatever is neither NewCode nor Leave must be RemoveKeeper, or std::get throws; a new kind
    // of dialog needs its own branch above.
    const auto& remove = std::get<backup::KeepDialog::RemoveKeeper>(dialog.value);
    // Without an address the display text takes its place and no separate name is passed on. The
    // title shows the full display text, the description the shortened name.
    const std::string email = remove.email.value_or(remove.display);
    const std::string first(settings::first_name(
        email, remove.email ? std::optional<std::string_view>(remove.display) : std::nullopt));
    texts.title = i18n::translate("backup.removeTitle", {{"name", remove.display}});
    texts.description = remove.recovery_code
                            ? i18n::translate("backup.removeDescription", {{"name", first}})
                            : i18n::translate("backup.removeKeyDescription", {{"name", first}});
    texts.confirm = i18n::translate("backup.remove");
    texts.busy = i18n::translate("common.removing");
    texts.danger = true;
    texts.trash_icon = true;
    texts.new_code_box = remove.recovery_code;
    // The hint appears only while the box is ticked. It is part of what KeepDialogView::render()
    // compares, so ticking the box leads to a new panel.
    if (remove.recovery_code && remove.new_code) {
        texts.password_hint = i18n::translate("backup.passwordForCode");
    }
    return texts;
}

KeepDialogTexts check_keeper_texts(const CheckKeeper& check) {
    KeepDialogTexts texts;
    // Only the address is passed, so the name is derived from it alone. The code is not among
    // these texts; the view draws it through check_code_lines.
    const std::string name(settings::first_name(check.invitation.email, std::nullopt));
    texts.title = i18n::translate("backup.checkTitle", {{"name", name}});
    texts.description = i18n::translate("backup.checkDescription");
    texts.confirm = i18n::translate("backup.codesMatch");
    texts.busy = i18n::translate("common.saving");
    return texts;
}

std::string check_code_lines(const std::string& code) {
    constexpr std::size_t group = 5;
    constexpr std::size_t groups_per_line = 3;
    // Only a code of 60 characters is split, into 12 groups of five on four lines; any other
    // length comes back unchanged.
    if (code.size() != 60) {
        return code;
    }
    std::string out;
    for (std::size_t i = 0; i < code.size(); i += group) {
        if (i != 0) {
            // The separator goes before a group, so none trails at the end. At i = 5 the group
            // index is 1 and a space is added; at i = 15 it is 3, a multiple of three, and a new
            // line starts.
            out += (i / group) % groups_per_line == 0 ? '\n' : ' ';
        }
        out.append(code, i, group);
    }
    return out;
}

}  // namespace vorlamen::command::details
