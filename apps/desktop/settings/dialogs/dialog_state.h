#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "settings/dialogs/add_phone_code.h"
#include "settings/dialogs/space_dialog.h"
#include "vault/base/transcript.h"

// The settings window's one dialog slot without Qt: the dialogs it can hold, the message shown
// in them, the inputs each one opens with, the checks of a confirm and the sign-out forms.
namespace vorlamen::settings {

struct ChangePassword {
    friend bool operator==(const ChangePassword&, const ChangePassword&) = default;
};
// Opens asking for the master password (one masked input); once it is proved, the code form
// shows `code`, or the failure text when none could be built. The grid is shared, never copied.
struct AddPhone {
    bool asking = true;
    std::shared_ptr<const QrCode> code;
    friend bool operator==(const AddPhone&, const AddPhone&) = default;
};
// `unsynced`: the local changes not yet synced; none when they could not be counted.
struct SignOut {
    std::optional<std::uint64_t> unsynced = 0;
    bool still_registered = false;
    friend bool operator==(const SignOut&, const SignOut&) = default;
};
struct DeleteAccount {
    friend bool operator==(const DeleteAccount&, const DeleteAccount&) = default;
};
struct EditProfile {
    friend bool operator==(const EditProfile&, const EditProfile&) = default;
};
struct RemoveDevice {
    std::string name;
    vault::IdBytes id{};
    friend bool operator==(const RemoveDevice&, const RemoveDevice&) = default;
};
struct NewRecoveryCode {
    friend bool operator==(const NewRecoveryCode&, const NewRecoveryCode&) = default;
};

// The open dialog: the seven account dialogs (kinds 0 to 6), then a space dialog (kind 7 + its
// index).
using SettingsDialog = std::variant<ChangePassword, AddPhone, SignOut, DeleteAccount, EditProfile,
                                    RemoveDevice, NewRecoveryCode, space::SpaceDialog>;

inline constexpr std::size_t account_dialog_kinds = 7;

// 0 to 18.
[[nodiscard]] std::size_t dialog_kind(const SettingsDialog& dialog) noexcept;
[[nodiscard]] const space::SpaceDialog* as_space_dialog(const SettingsDialog& dialog) noexcept;

// A translated message in the open dialog: for the whole dialog, or tied to one input.
struct DialogError {
    struct Dialog {
        std::string text;
        friend bool operator==(const Dialog&, const Dialog&) = default;
    };
    struct Input {
        std::size_t index = 0;
        std::string text;
        friend bool operator==(const Input&, const Input&) = default;
    };
    std::variant<Dialog, Input> value;

    [[nodiscard]] static DialogError dialog(std::string text);
    [[nodiscard]] static DialogError input(std::size_t index, std::string text);
    friend bool operator==(const DialogError&, const DialogError&) = default;
};

// The message tied to input `index`, or null.
[[nodiscard]] const std::string* input_error(const std::optional<DialogError>& error,
                                             std::size_t index) noexcept;
// The message for the whole dialog, or null.
[[nodiscard]] const std::string* dialog_wide_error(
    const std::optional<DialogError>& error) noexcept;

// One text input a dialog opens with, in its kind's order.
struct DialogInputSpec {
    bool masked = false;
    std::string placeholder;  // translated
    std::string text;         // the starting text
    friend bool operator==(const DialogInputSpec&, const DialogInputSpec&) = default;
};

// What the starting texts come from: the loaded person's stored name, the shown space's name.
struct DialogStart {
    std::optional<std::string_view> person_name;
    std::string_view space_name;
};

// The inputs `dialog` opens with: 3 masked for a change of password; 1 masked for the asking
// add-phone form, deletion, removal, a new recovery code, a space deletion and a role change
// that asks for the password; 1 plain holding the name for the profile, the space's name for a
// space rename, the group's name for a group rename, empty with "Finance" for a new group;
// none for the others.
[[nodiscard]] std::vector<DialogInputSpec> dialog_input_specs(const SettingsDialog& dialog,
                                                              const DialogStart& start);

// What a confirm (or Enter) of the open dialog does.
enum class SubmitAction : std::uint8_t {
    Nothing,    // no dialog, busy, or a locked vault where one is needed
    ShowError,  // the check's message is shown, nothing starts
    Close,      // the add-phone code form: closes
    Start,      // the dialog's task starts
    SpacePage,  // handed to the space page
};
struct SubmitDecision {
    SubmitAction action = SubmitAction::Nothing;
    std::optional<DialogError> error;  // with ShowError
};

// The checks of a confirm, in order: no dialog or `busy` does nothing; a space dialog goes to
// the space page; a change of password needs an acceptable new password (input 1), then the
// repeat (input 2) equal byte for byte, then an open vault; the add-phone password, a deletion
// and a removal need an open vault; the rest start. `inputs` are the inputs' texts.
[[nodiscard]] SubmitDecision check_submit(const std::optional<SettingsDialog>& dialog, bool busy,
                                          bool vault_open,
                                          std::span<const std::string_view> inputs);

// The text of input `index`, empty when there is none.
[[nodiscard]] std::string_view dialog_input_text(std::span<const std::string_view> inputs,
                                                 std::size_t index) noexcept;

// The edit-profile name to send: the input trimmed of white space, none when that is empty.
[[nodiscard]] std::optional<std::string> profile_name(std::string_view typed);

// Which sign-out dialog shows, in order: still registered; changes that could not be counted;
// unsynced (1 or more); plain.
enum class SignOutForm : std::uint8_t { StillRegistered, UnsyncedUnknown, Unsynced, Plain };
[[nodiscard]] SignOutForm sign_out_form(const SignOut& dialog) noexcept;

// The translated title and description of the form, and whether its confirm is the danger
// "Sign out anyway" (else the primary "Sign out"), and whether it shows the error line.
struct SignOutTexts {
    std::string title;
    std::string description;
    bool anyway = false;
    bool error_line = true;
};
[[nodiscard]] SignOutTexts sign_out_texts(const SignOut& dialog);

// The leave opener's choice for a space whose details have loaded: `LeaveSpace` for a viewer
// who is not an owner or shares ownership, else `BeforeLeaving`, alone with one person or none.
[[nodiscard]] space::SpaceDialog leave_space_dialog(std::string space_name, bool viewer_is_owner,
                                                    std::size_t owners, std::size_t people);

// The state of the account-access card's pill.
enum class BackupStatus : std::uint8_t {
    Hidden,
    Protected,
    InvitationPending,
    NoSpareKey,
    KeyHasNoCopy
};

// One of the account's own code items as the pill reads it.
struct BackupItemFacts {
    vault::IdBytes id{};
    std::uint32_t access_count = 1;  // the holders, the account included
    bool account_key = false;        // else the recovery code
};

// The pill: hidden without a backup state; the recovery code is judged first (no item:
// `NoSpareKey` once loaded; no keeper: the candidate), then the account key once the recovery
// code has a keeper; a candidate with a pending invitation is `InvitationPending`, else its
// warning once loaded. `items` are the own items in store order.
[[nodiscard]] BackupStatus backup_status(
    bool has_state, bool loaded, std::span<const BackupItemFacts> items,
    const std::function<bool(const vault::IdBytes&)>& has_invitation);

}  // namespace vorlamen::settings
