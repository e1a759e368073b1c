/*
 * Checks the decisions behind the settings dialogs without opening a window: which inputs a dialog
 * starts with, what a submit leads to, where an error belongs, which sign-out or leave form is
 * chosen and what the backup pill shows. Most tests are tables that run each row through one
 * function and print the row's label or title when it fails. The order of the checks matters as
 * much as their results, so several rows meet two conditions at once to show which one wins.
 */
#include "settings/dialogs/dialog_state.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "base/i18n/translate.h"

namespace vorlamen::settings {
namespace {

// Fills the whole id with one byte, so ids made from different bytes are sure to differ.
vault::IdBytes id_of(std::uint8_t byte) {
    vault::IdBytes id{};
    id.fill(byte);
    return id;
}

TEST(DialogKind, AccountKindsThenSpaceKindsFromSeven) {
    // Account dialogs take the numbers 0 to 6, and a space dialog adds its own position to 7:
    // DeleteSpace, at position 4, becomes 11.
    const std::vector<std::pair<SettingsDialog, std::size_t>> cases = {
        {ChangePassword{}, 0},
        {AddPhone{}, 1},
        {SignOut{}, 2},
        {DeleteAccount{}, 3},
        {EditProfile{}, 4},
        {RemoveDevice{}, 5},
        {NewRecoveryCode{}, 6},
        {space::SpaceDialog{space::Invite{}}, 7},
        {space::SpaceDialog{space::DeleteSpace{}}, 11},
        {space::SpaceDialog{space::RemoveOutside{}}, 18},
    };
    for (const auto& [dialog, kind] : cases) {
        EXPECT_EQ(dialog_kind(dialog), kind);
        // The lookup must give a pointer exactly for the kinds from 7 up, so an account dialog is
        // never handled as a space dialog.
        EXPECT_EQ(as_space_dialog(dialog) != nullptr, kind >= 7);
    }
}

TEST(DialogErrorPlaces, InputMessagesBelongToTheirIndexOnly) {
    const std::optional<DialogError> tied = DialogError::input(2, "differ");
    EXPECT_EQ(input_error(tied, 1), nullptr);
    // A missing message is a null pointer, so the test has to stop here before the next line reads
    // through it.
    ASSERT_NE(input_error(tied, 2), nullptr);
    EXPECT_EQ(*input_error(tied, 2), "differ");
    EXPECT_EQ(dialog_wide_error(tied), nullptr);

    const std::optional<DialogError> whole = DialogError::dialog("refused");
    // An error of the whole dialog must not show under any field, not even under the first one.
    EXPECT_EQ(input_error(whole, 0), nullptr);
    ASSERT_NE(dialog_wide_error(whole), nullptr);
    EXPECT_EQ(*dialog_wide_error(whole), "refused");
    EXPECT_EQ(dialog_wide_error(std::nullopt), nullptr);
}

TEST(DialogInputs, EachKindOpensWithItsInputs) {
    // The first text fills the name in the profile dialog, the second the name in the dialog that
    // renames a space. Renaming a group takes its text from the dialog itself.
    const DialogStart start{"Ana Lima", "Home"};
    struct Case {
        SettingsDialog dialog;
        std::vector<DialogInputSpec> inputs;
    };
    // A spec holds whether the text is masked, then the placeholder, then the text the input opens
    // with.
    const DialogInputSpec masked{true, {}, {}};
    // Two kinds change their inputs with their state: AddPhone asks for the password first and has
    // no input once it shows the code, and ChangeRole has a masked input only when its third value
    // is true.
    const std::vector<Case> cases = {
        {ChangePassword{}, {masked, {true, "At least 10 characters", {}}, masked}},
        {AddPhone{}, {masked}},
        {AddPhone{false, nullptr}, {}},
        {SignOut{}, {}},
        {DeleteAccount{}, {masked}},
        {EditProfile{}, {{false, {}, "Ana Lima"}}},
        {RemoveDevice{"Phone", id_of(3)}, {masked}},
        {NewRecoveryCode{}, {masked}},
        {space::SpaceDialog{space::Invite{}}, {}},
        {space::SpaceDialog{space::RenameSpace{}}, {{false, {}, "Home"}}},
        {space::SpaceDialog{space::LeaveSpace{"Home"}}, {}},
        {space::SpaceDialog{space::DeleteSpace{"Home"}}, {masked}},
        {space::SpaceDialog{space::ChangeRole{"Ana", {}, true, vault::SpaceRole::Admin}}, {masked}},
        {space::SpaceDialog{space::ChangeRole{"Ana", {}, false, vault::SpaceRole::Admin}}, {}},
        {space::SpaceDialog{space::NewGroup{}}, {{false, "Finance", {}}}},
        {space::SpaceDialog{space::RenameGroup{"Kids", {}}}, {{false, {}, "Kids"}}},
        {space::SpaceDialog{space::DeleteGroup{"Kids", {}}}, {}},
        {space::SpaceDialog{space::CompareCode{}}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dialog_input_specs(c.dialog, start), c.inputs) << dialog_kind(c.dialog);
    }
    // A person not loaded yet leaves the name empty.
    EXPECT_EQ(dialog_input_specs(EditProfile{}, {}), std::vector{DialogInputSpec{}});
}

// One row of the submit table: the state a submit meets, then the action and error it must lead
// to. An error is expected only together with ShowError.
struct SubmitCase {
    std::string_view label;
    std::optional<SettingsDialog> dialog;
    bool busy = false;
    bool vault_open = true;
    std::vector<std::string_view> inputs;
    SubmitAction action;
    std::optional<DialogError> error;
};

TEST(SubmitChecks, OrderAndGuards) {
    const std::string weak = i18n::translate("errors.weakPassword", {{"min", "10"}});
    const std::string differ = "The passwords don't match.";
    const std::string_view strong = "correct horse battery staple";
    // No dialog or a busy one stops everything. For a password change the length comes next, then
    // the repeat, so "abcdefghi" with "other" reports only the nine characters under input 1. A
    // closed vault then stops the password change, the add-phone password, the deletion and the
    // device removal, while sign-out, profile and recovery code still start.
    const std::vector<SubmitCase> cases = {
        {"no dialog", std::nullopt, false, true, {}, SubmitAction::Nothing, {}},
        {"busy", DeleteAccount{}, true, true, {"pw"}, SubmitAction::Nothing, {}},
        {"busy space dialog",
         space::SpaceDialog{space::Invite{}},
         true,
         true,
         {},
         SubmitAction::Nothing,
         {}},
        {"weak and different shows only the weakness",
         ChangePassword{},
         false,
         true,
         {"old", "abcdefghi", "other"},
         SubmitAction::ShowError,
         DialogError::input(1, weak)},
        {"weak nine characters that match",
         ChangePassword{},
         false,
         true,
         {"old", "abcdefghi", "abcdefghi"},
         SubmitAction::ShowError,
         DialogError::input(1, weak)},
        {"strong but different",
         ChangePassword{},
         false,
         true,
         {"old", strong, "correct horse"},
         SubmitAction::ShowError,
         DialogError::input(2, differ)},
        {"change with a locked vault",
         ChangePassword{},
         false,
         false,
         {"old", strong, strong},
         SubmitAction::Nothing,
         {}},
        {"change", ChangePassword{}, false, true, {"old", strong, strong}, SubmitAction::Start, {}},
        {"add-phone password", AddPhone{}, false, true, {"pw"}, SubmitAction::Start, {}},
        {"add-phone password, locked", AddPhone{}, false, false, {"pw"}, SubmitAction::Nothing, {}},
        {"add-phone code form closes",
         AddPhone{false, nullptr},
         false,
         false,
         {},
         SubmitAction::Close,
         {}},
        {"sign out with a locked vault", SignOut{}, false, false, {}, SubmitAction::Start, {}},
        {"delete, locked", DeleteAccount{}, false, false, {"pw"}, SubmitAction::Nothing, {}},
        {"delete", DeleteAccount{}, false, true, {"pw"}, SubmitAction::Start, {}},
        {"profile", EditProfile{}, false, false, {" "}, SubmitAction::Start, {}},
        {"remove, locked", RemoveDevice{}, false, false, {"pw"}, SubmitAction::Nothing, {}},
        {"remove", RemoveDevice{}, false, true, {"pw"}, SubmitAction::Start, {}},
        {"recovery code", NewRecoveryCode{}, false, false, {"pw"}, SubmitAction::Start, {}},
        {"space dialog",
         space::SpaceDialog{space::RenameSpace{}},
         false,
         false,
         {"x"},
         SubmitAction::SpacePage,
         {}},
    };
    for (const SubmitCase& c : cases) {
        const SubmitDecision decision = check_submit(c.dialog, c.busy, c.vault_open, c.inputs);
        EXPECT_EQ(decision.action, c.action) << c.label;
        // The error is compared for the other actions too, so a submit that starts or does nothing
        // must not leave a message behind.
        EXPECT_EQ(decision.error, c.error) << c.label;
    }
}

TEST(SubmitChecks, MissingInputsReadEmpty) {
    const std::vector<std::string_view> inputs = {"a"};
    EXPECT_EQ(dialog_input_text(inputs, 0), "a");
    EXPECT_EQ(dialog_input_text(inputs, 5), "");
    // With one input given, the new password at index 1 reads as empty and is refused as too
    // short, so a short list never leads to a read past its end.
    EXPECT_EQ(check_submit(ChangePassword{}, false, true, inputs).action, SubmitAction::ShowError);
}

TEST(ProfileName, TrimmedOrNone) {
    EXPECT_EQ(profile_name("  Ana Lima "), "Ana Lima");
    // Trimming covers the no-break space and the em space as well as ASCII blanks, and a name with
    // nothing left counts as none.
    EXPECT_EQ(profile_name("\u00a0\u2003"), std::nullopt);
    EXPECT_EQ(profile_name(""), std::nullopt);
}

TEST(SignOutForms, ChosenInOrderWithTheirTexts) {
    struct Case {
        SignOut dialog;
        SignOutForm form;
        std::string_view title;
        bool anyway;
        bool error_line;
    };
    // A device that is still registered wins over its 3 unsynced changes, then an unknown count
    // wins over a known one. Zero alone gives the plain form. The largest 64-bit count must print
    // in full, and 1 takes the singular.
    const std::vector<Case> cases = {
        {{3, true},
         SignOutForm::StillRegistered,
         "Couldn't remove this computer from your account",
         true,
         false},
        {{std::nullopt, false},
         SignOutForm::UnsyncedUnknown,
         "Some changes may not have been synced yet",
         true,
         true},
        {{1, false}, SignOutForm::Unsynced, "1 change hasn't been synced yet", true, true},
        {{3, false}, SignOutForm::Unsynced, "3 changes haven't been synced yet", true, true},
        {{18446744073709551615ULL, false},
         SignOutForm::Unsynced,
         "18446744073709551615 changes haven't been synced yet",
         true,
         true},
        {{0, false}, SignOutForm::Plain, "Sign out on this computer?", false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sign_out_form(c.dialog), c.form) << c.title;
        const SignOutTexts texts = sign_out_texts(c.dialog);
        EXPECT_EQ(texts.title, c.title);
        EXPECT_EQ(texts.anyway, c.anyway) << c.title;
        EXPECT_EQ(texts.error_line, c.error_line) << c.title;
        // The description must not name another platform's computer.
        EXPECT_EQ(texts.description.find("Mac"), std::string::npos);
    }
}

TEST(LeaveOpener, OwnersAndPeopleDecide) {
    using space::BeforeLeaving;
    using space::LeaveSpace;
    // Someone who is not an owner can leave even where there is a single owner.
    EXPECT_EQ(leave_space_dialog("Home", false, 1, 5), space::SpaceDialog{LeaveSpace{"Home"}});
    EXPECT_EQ(leave_space_dialog("Home", true, 2, 5), space::SpaceDialog{LeaveSpace{"Home"}});
    // A sole owner cannot simply leave. The flag tells whether nobody else is there: 3 people give
    // false, while 1 and a count of 0 both give true.
    EXPECT_EQ(leave_space_dialog("Home", true, 1, 3), space::SpaceDialog{BeforeLeaving{false}});
    EXPECT_EQ(leave_space_dialog("Home", true, 1, 1), space::SpaceDialog{BeforeLeaving{true}});
    EXPECT_EQ(leave_space_dialog("Home", true, 1, 0), space::SpaceDialog{BeforeLeaving{true}});
}

TEST(BackupPill, FollowsTheRecoveryCodeFirst) {
    const vault::IdBytes r = id_of(1);
    const vault::IdBytes k = id_of(2);
    // The facts are the id, how many have access and whether the item is the account key. A count
    // of 1 means no copy is held elsewhere, and 2 or more means it is kept.
    const BackupItemFacts alone_r{r, 1, false};
    const BackupItemFacts kept_r{r, 2, false};
    const BackupItemFacts alone_k{k, 1, true};
    const BackupItemFacts kept_k{k, 3, true};
    struct Case {
        std::string_view label;
        bool has_state;
        bool loaded;
        std::vector<BackupItemFacts> items;
        std::vector<vault::IdBytes> invited;
        BackupStatus status;
    };
    // The recovery item is judged first. Without a kept one, a kept key or an invitation for the
    // key does not help. Once it is kept, a lone key decides: invited gives InvitationPending,
    // otherwise KeyHasNoCopy if loaded and Hidden if not. Of two recovery items the first counts,
    // even when the second has 4 holders.
    const std::vector<Case> cases = {
        {"no state", false, true, {kept_r}, {}, BackupStatus::Hidden},
        {"not loaded, no items", true, false, {}, {}, BackupStatus::Hidden},
        {"loaded, no recovery item, key kept", true, true, {kept_k}, {}, BackupStatus::NoSpareKey},
        {"recovery kept, no key", true, true, {kept_r}, {}, BackupStatus::Protected},
        {"recovery kept, no key, not loaded", true, false, {kept_r}, {}, BackupStatus::Protected},
        {"both kept", true, true, {kept_k, kept_r}, {}, BackupStatus::Protected},
        {"key invited", true, false, {kept_r, alone_k}, {k}, BackupStatus::InvitationPending},
        {"key alone, loaded", true, true, {kept_r, alone_k}, {}, BackupStatus::KeyHasNoCopy},
        {"key alone, not loaded", true, false, {kept_r, alone_k}, {}, BackupStatus::Hidden},
        {"recovery alone, only the key invited",
         true,
         true,
         {alone_r, alone_k},
         {k},
         BackupStatus::NoSpareKey},
        {"recovery alone and invited",
         true,
         false,
         {alone_r},
         {r},
         BackupStatus::InvitationPending},
        {"first recovery item counts",
         true,
         true,
         {alone_r, BackupItemFacts{id_of(9), 4, false}},
         {},
         BackupStatus::NoSpareKey},
    };
    for (const Case& c : cases) {
        // Stands in for the lookup of open invitations. It refers to the current row, so it is
        // made anew in each round.
        const auto invited = [&](const vault::IdBytes& id) {
            return std::find(c.invited.begin(), c.invited.end(), id) != c.invited.end();
        };
        EXPECT_EQ(backup_status(c.has_state, c.loaded, c.items, invited), c.status) << c.label;
    }
}

}  // namespace
}  // namespace vorlamen::settings
