/*
 * Derives what the settings window shows and does from plain values: the open dialog's kind, its
 * starting inputs, the outcome of a confirm, the sign-out texts and the backup pill. The functions
 * keep no state; most of the dialog logic is a std::visit over the variant, with a nested visit
 * for space dialogs. Input positions tie the parts together: dialog_input_specs sets their order,
 * check_submit reads texts by the same positions, and a DialogError names the position its message
 * belongs to.
 */
#include "settings/dialogs/dialog_state.h"

#include <string>
#include <utility>

#include "account/texts/settings_texts.h"
#include "base/i18n/translate.h"
#include "vault/base/unicode.h"
#include "vault/model/password_strength.h"

namespace vorlamen::settings {

namespace {

// Joins several lambdas into one visitor by inheriting their call operators. A lambda that names a
// type wins over the `const auto&` one for that type, so the generic case takes just what is left.
template <class... F>
struct Overload : F... {
    using F::operator()...;
};
template <class... F>
Overload(F...) -> Overload<F...>;

DialogInputSpec masked() {
    return {true, {}, {}};
}
// The arguments come text first, while DialogInputSpec is filled in member order: masked,
// placeholder, text.
DialogInputSpec plain(std::string text, std::string placeholder = {}) {
    return {false, std::move(placeholder), std::move(text)};
}

}  // namespace

std::size_t dialog_kind(const SettingsDialog& dialog) noexcept {
    if (const auto* space = std::get_if<space::SpaceDialog>(&dialog)) {
        // All space dialogs share one outer index, so the inner index tells them apart:
        // RenameGroup, inner index 8, gives 7 + 8 = 15. This needs SpaceDialog to stay the last
        // alternative and account_dialog_kinds to equal the number before it; reordering either
        // variant renumbers the kinds.
        return account_dialog_kinds + space->index();
    }
    return dialog.index();
}

const space::SpaceDialog* as_space_dialog(const SettingsDialog& dialog) noexcept {
    return std::get_if<space::SpaceDialog>(&dialog);
}

DialogError DialogError::dialog(std::string text) {
    return {Dialog{std::move(text)}};
}

DialogError DialogError::input(std::size_t index, std::string text) {
    return {Input{index, std::move(text)}};
}

// The pointer leads into `error` itself, so it holds only as long as that message is neither
// replaced nor destroyed. The same goes for dialog_wide_error.
const std::string* input_error(const std::optional<DialogError>& error,
                               std::size_t index) noexcept {
    if (!error) {
        return nullptr;
    }
    const auto* input = std::get_if<DialogError::Input>(&error->value);
    return input != nullptr && input->index == index ? &input->text : nullptr;
}

const std::string* dialog_wide_error(const std::optional<DialogError>& error) noexcept {
    if (!error) {
        return nullptr;
    }
    const auto* whole = std::get_if<DialogError::Dialog>(&error->value);
    return whole != nullptr ? &whole->text : nullptr;
}

std::vector<DialogInputSpec> dialog_input_specs(const SettingsDialog& dialog,
                                                const DialogStart& start) {
    using Specs = std::vector<DialogInputSpec>;
    // Inner visitor for the space dialogs. A space's current name comes from `start`, a group's
    // from the dialog value itself.
    const auto space_specs = Overload{
        [&](const space::RenameSpace&) { return Specs{plain(std::string(start.space_name))}; },
        [](const space::DeleteSpace&) { return Specs{masked()}; },
        [](const space::ChangeRole& role) { return role.ask_password ? Specs{masked()} : Specs{}; },
        [](const space::NewGroup&) {
            return Specs{plain({}, i18n::translate("spaceWindow.groupPlaceholder"))};
        },
        [](const space::RenameGroup& group) { return Specs{plain(group.group_name)}; },
        [](const auto&) { return Specs{}; },
    };
    return std::visit(
        Overload{
            [](const ChangePassword&) {
                const std::string count = std::to_string(min_password_length);
                DialogInputSpec fresh = masked();
                fresh.placeholder =
                    i18n::translate("settingsWindow.newPasswordPlaceholder", {{"count", count}});
                // check_submit reads the new password at position 1 and the repeat at position 2,
                // so this order must change in both places together.
                return Specs{masked(), fresh, masked()};
            },
            [](const AddPhone& phone) { return phone.asking ? Specs{masked()} : Specs{}; },
            [](const SignOut&) { return Specs{}; },
            [&](const EditProfile&) {
                return Specs{plain(std::string(start.person_name.value_or("")))};
            },
            [&](const space::SpaceDialog& space) { return std::visit(space_specs, space); },
            [](const auto&) { return Specs{masked()}; },  // the master password
        },
        dialog);
}

std::string_view dialog_input_text(std::span<const std::string_view> inputs,
                                   std::size_t index) noexcept {
    return index < inputs.size() ? inputs[index] : std::string_view{};
}

SubmitDecision check_submit(const std::optional<SettingsDialog>& dialog, bool busy, bool vault_open,
                            std::span<const std::string_view> inputs) {
    if (!dialog || busy) {
        return {};
    }
    // A locked vault yields Nothing and carries no message, so the confirm has no visible error
    // from here.
    const auto needs_vault = [&] {
        return SubmitDecision{vault_open ? SubmitAction::Start : SubmitAction::Nothing, {}};
    };
    return std::visit(
        Overload{
            [&](const ChangePassword&) {
                const std::string_view fresh = dialog_input_text(inputs, 1);
                // Strength is judged before the repeat is compared, so one message comes back at a
                // time: a weak password that is also repeated wrongly reports only the weakness,
                // on input 1.
                if (!vault::estimate_password_strength(fresh).is_acceptable()) {
                    return SubmitDecision{
                        SubmitAction::ShowError,
                        DialogError::input(1, settings_error_text(sync::AccountErrorKind(
                                                  sync::AccountErrorKind::WeakPassword{})))};
                }
                if (dialog_input_text(inputs, 2) != fresh) {
                    return SubmitDecision{
                        SubmitAction::ShowError,
                        DialogError::input(2, i18n::translate("settingsWindow.passwordsDiffer"))};
                }
                // The vault is looked at last, so a weak or mismatched password is reported even
                // while it is locked.
                return needs_vault();
            },
            [&](const AddPhone& phone) {
                // Once the code is showing there is nothing left to prove, so closing works with a
                // locked vault too.
                return phone.asking ? needs_vault() : SubmitDecision{SubmitAction::Close, {}};
            },
            [&](const DeleteAccount&) { return needs_vault(); },
            [&](const RemoveDevice&) { return needs_vault(); },
            [](const space::SpaceDialog&) {
                return SubmitDecision{SubmitAction::SpacePage, {}};
            },
            [](const auto&) {
                return SubmitDecision{SubmitAction::Start, {}};
            },
        },
        *dialog);
}

std::optional<std::string> profile_name(std::string_view typed) {
    const std::string_view trimmed = vault::trim(typed);
    if (trimmed.empty()) {
        return std::nullopt;
    }
    return std::string(trimmed);
}

SignOutForm sign_out_form(const SignOut& dialog) noexcept {
    // This flag outranks the count, which is then not looked at. Otherwise an empty count gives
    // UnsyncedUnknown, 0 gives Plain and 3 gives Unsynced.
    if (dialog.still_registered) {
        return SignOutForm::StillRegistered;
    }
    if (!dialog.unsynced) {
        return SignOutForm::UnsyncedUnknown;
    }
    return *dialog.unsynced >= 1 ? SignOutForm::Unsynced : SignOutForm::Plain;
}

SignOutTexts sign_out_texts(const SignOut& dialog) {
    switch (sign_out_form(dialog)) {
        case SignOutForm::StillRegistered:
            return {.title = i18n::translate("settingsWindow.stillRegisteredTitle"),
                    .description = i18n::translate("settingsWindow.stillRegisteredDescription"),
                    .anyway = true,
                    .error_line = false};
        case SignOutForm::UnsyncedUnknown:
            return {.title = i18n::translate("settingsWindow.unsyncedUnknown"),
                    .description = i18n::translate("settingsWindow.unsyncedDescription"),
                    .anyway = true,
                    .error_line = true};
        case SignOutForm::Unsynced: {
            // The optional holds a value here, since sign_out_form returns Unsynced only for a
            // count of 1 or more.
            const std::uint64_t count = *dialog.unsynced;
            const std::string count_text = std::to_string(count);
            return {.title = count == 1 ? i18n::translate("settingsWindow.unsyncedOne")
                                        : i18n::translate("settingsWindow.unsyncedMany",
                                                          {{"count", count_text}}),
                    .description = i18n::translate("settingsWindow.unsyncedDescription"),
                    .anyway = true,
                    .error_line = true};
        }
        case SignOutForm::Plain:
            break;
    }
    return {.title = i18n::translate("accountSettings.signOutTitle"),
            .description = i18n::translate("settingsWindow.signOutDescription"),
            .anyway = false,
            .error_line = true};
}

space::SpaceDialog leave_space_dialog(std::string space_name, bool viewer_is_owner,
                                      std::size_t owners, std::size_t people) {
    // A sole owner among five people gets BeforeLeaving with `alone` false; a sole owner with
    // nobody else gets it with `alone` true.
    if (!viewer_is_owner || owners >= 2) {
        return space::LeaveSpace{std::move(space_name)};
    }
    return space::BeforeLeaving{.alone = people <= 1};
}

BackupStatus backup_status(bool has_state, bool loaded, std::span<const BackupItemFacts> items,
                           const std::function<bool(const vault::IdBytes&)>& has_invitation) {
    if (!has_state) {
        return BackupStatus::Hidden;
    }
    const BackupItemFacts* recovery = nullptr;
    const BackupItemFacts* key = nullptr;
    for (const BackupItemFacts& item : items) {
        // The reference to a pointer lets one test fill either slot. The first item of each sort
        // is kept and later ones are ignored, so the order of `items` matters.
        const BackupItemFacts*& slot = item.account_key ? key : recovery;
        if (slot == nullptr) {
            slot = &item;
        }
    }
    // The count includes the account itself, so 2 means one other holder.
    const auto kept = [](const BackupItemFacts& item) { return item.access_count >= 2; };
    // Before loading ends, a missing item or holder may just not have arrived, so warnings stay
    // hidden. Protected and InvitationPending do not pass through here and show at once.
    const auto warning = [&](BackupStatus status) {
        return loaded ? status : BackupStatus::Hidden;
    };
    if (recovery == nullptr) {
        return warning(BackupStatus::NoSpareKey);
    }
    const BackupItemFacts* candidate = recovery;
    BackupStatus outcome = BackupStatus::NoSpareKey;
    if (kept(*recovery)) {
        // With no account key item, a kept recovery code is enough for Protected. Past this test
        // `key` is not null, so it can become the candidate.
        if (key == nullptr || kept(*key)) {
            return BackupStatus::Protected;
        }
        candidate = key;
        outcome = BackupStatus::KeyHasNoCopy;
    }
    // Calling an empty std::function throws, so it is tested first. Only the candidate is asked
    // about: with a recovery count of 1, an invitation for the account key changes nothing and the
    // loaded result is NoSpareKey.
    if (has_invitation && has_invitation(candidate->id)) {
        return BackupStatus::InvitationPending;
    }
    return warning(outcome);
}

}  // namespace vorlamen::settings
