/*
 * Runs the keep sheet and its dialogs through a KeepController with no widgets behind it.
 * FakeKeepWorld plays both the account services and the view: it hands out futures, keeps their
 * promises, and records toasts, focus moves and calls. A test opens a sheet, sends input or row
 * actions, resolves a stored promise, pumps the event loop, and then checks the details state
 * beside the record. The last tests call the text functions directly, without a controller.
 */
#include "command/details/keep/keep_controller.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>
#include <string>
#include <vector>

#include "base/i18n/translate.h"
#include "tests/command/details/fake_details_source.h"

namespace vorlamen::command::details {
namespace {

using backup::AccountResult;
using backup::KeepDialog;
using Error = sync::AccountErrorKind;
using Outcome = sync::BackupCopyOutcome;

vault::IdBytes id_of(std::uint8_t n) {
    vault::IdBytes id{};
    id.fill(n);
    return id;
}

// share is set so that the invitation looks like one for a shared item; the tests tell invitations
// apart by e-mail alone.
sync::VerifiedBackupInvitation invitation(std::string email) {
    sync::VerifiedBackupInvitation i;
    i.email = std::move(email);
    i.share = true;
    return i;
}

// Builds the outcome in which the invitee already has access. The person's e-mail and name are
// what the success text looks up, so passing an address that differs from the typed one exercises
// the fallback.
Outcome shared_with(std::string email, std::optional<std::string> name) {
    sync::AccessPerson person;
    person.email = std::move(email);
    person.name = std::move(name);
    person.user_id = id_of(7);
    Outcome::Shared shared;
    shared.access.people.push_back(std::move(person));
    return Outcome{shared};
}

Outcome invited(std::string email) {
    return Outcome{Outcome::Invited{invitation(std::move(email))}};
}

// Handling one posted event can post another, so a single round could stop halfway through an
// answer. Three rounds is a fixed bound, not a wait until the queue is empty: a longer chain of
// posted work would need more.
void pump() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

// Services whose answers the test gives, and a record of what the view was asked to do.
struct FakeKeepWorld {
    // The keepers service returns a copy of this on each call, so a test changes what the
    // controller sees by editing it before the next call.
    backup::ItemKeepers entries;
    std::vector<std::string> invites;
    // A promise is stored for each call, in call order, and stays open until the test sets its
    // value. copies[1] therefore answers the second invitation that was really sent, not the
    // second Enter.
    std::vector<framework::Promise<AccountResult<Outcome>>> copies;
    std::vector<framework::Promise<AccountResult<Outcome>>> resends;
    std::vector<framework::Promise<AccountResult<void>>> cancels;
    // While this is empty, an invitation's first option is to resend. Once it holds a code, that
    // option becomes the safety code check.
    std::optional<std::string> safety_code;
    // A default value means success; a test assigns std::unexpected to have the next confirmation
    // refused.
    AccountResult<void> confirmed;
    int confirms = 0;
    int dialog_confirms = 0;
    std::vector<std::string> toasts;
    std::vector<std::string> focus;
    std::vector<std::size_t> scrolled;
    std::string input;
    std::string password;
    int syncs = 0;

    // The lambdas capture this, so the world has to outlive the controller that holds them. The
    // fixture declares world_ before keep_ for that reason.
    KeepServices services() {
        KeepServices s;
        s.keepers = [this](const vault::ItemId&) { return entries; };
        s.invite = [this](const vault::ItemId&, std::string email) {
            invites.push_back(std::move(email));
            auto [promise, future] = framework::make_promise<AccountResult<Outcome>>();
            copies.push_back(std::move(promise));
            // A structured binding isn't moved implicitly on return, so the move has to be written
            // out.
            return std::move(future);
        };
        s.resend = [this](const sync::VerifiedBackupInvitation&) {
            auto [promise, future] = framework::make_promise<AccountResult<Outcome>>();
            resends.push_back(std::move(promise));
            return std::move(future);
        };
        s.cancel = [this](const sync::VerifiedBackupInvitation&) {
            auto [promise, future] = framework::make_promise<AccountResult<void>>();
            cancels.push_back(std::move(promise));
            return std::move(future);
        };
        s.safety_code = [this](const sync::VerifiedBackupInvitation&) { return safety_code; };
        s.confirm_invitee = [this](const sync::VerifiedBackupInvitation&) {
            ++confirms;
            return confirmed;
        };
        // Only counts the call and marks the sheet busy. No outcome follows by itself: a test
        // plays the rest by clearing busy and calling show_outcome.
        s.confirm_dialog = [this](const std::shared_ptr<backup::KeepSheetPort>& port) {
            ++dialog_confirms;
            port->sheet().busy = true;
        };
        s.new_code_text = [](const vault::ItemId&) { return std::string("who sees it"); };
        s.toast = [this](const std::string& text) { toasts.push_back(text); };
        s.sync_now = [this] { ++syncs; };
        return s;
    }
    KeepViewHooks view() {
        KeepViewHooks v;
        v.focus_keep_input = [this] { focus.push_back("keep input"); };
        v.focus_menu = [this] { focus.push_back("menu"); };
        v.focus_password = [this] { focus.push_back("password"); };
        v.focus_view = [this] { focus.push_back("view"); };
        v.scroll_to_entry = [this](std::size_t entry) { scrolled.push_back(entry); };
        v.keep_input_text = [this] { return input; };
        v.clear_keep_input = [this] { input.clear(); };
        // Hands the password over and empties the field in one step, so a second take yields an
        // empty string until the test types again.
        v.take_password = [this] {
            vault::SecretString taken(password);
            password.clear();
            return taken;
        };
        v.clear_password = [this] { password.clear(); };
        return v;
    }
};

class KeepControllerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        i18n::set_current_locale("en");
        vault_.model = testing::login_model();
        vault_.model.account_role = 0;
        // With 1 the texts speak of the recovery code and removing a keeper offers a new one; with
        // 0 they speak of the account key and no password is asked for.
        vault_.model.keep_hint = 1;
        // The address that an invitation is compared with to refuse inviting oneself.
        vault_.model.account_email = "owner@example.com";
        open();
    }
    // Can be called again after changing vault_.model, to show the item with the new values. A new
    // DetailsController has new hooks, so a new KeepController is installed on it each time.
    // world_ and events_ are not reset: toasts and focus moves from before the call stay in the
    // record.
    void open() {
        details_.emplace(vault_.source(), DetailsHooks{},
                         [this](const DetailsEvent& e) { events_.push_back(e.tag); });
        keep_ = std::make_shared<KeepController>(*details_, world_.services(), &owner_);
        keep_->install_hooks(details_->hooks());
        keep_->set_view_hooks(world_.view());
        ASSERT_TRUE(details_->open(vault::ItemId{}));
    }
    Details& d() { return details_->state(); }
    // Needs an open sheet, since it dereferences the optional without a check.
    DetailsKeepSheet& sheet() { return *d().keep_sheet; }
    // What the sharing controller does when the sheet opens.
    void open_sheet() {
        d().keep_counter += 1;
        DetailsKeepSheet opened;
        // Each sheet gets a number of its own, so an answer that was asked for by an earlier sheet
        // can be told from one meant for the sheet now open.
        opened.generation = d().keep_counter;
        for (const auto& k : world_.entries.keepers) {
            // Keepers come first and invitations after them, and row indexes count through both.
            // The prefix keeps the keys distinct when a keeper and an invitation share an address.
            opened.row_keys.push_back("keeper " + k.email);
        }
        for (const auto& i : world_.entries.invitations) {
            opened.row_keys.push_back("invited " + i.email);
        }
        d().keep_sheet = opened;
    }
    void two_entries() {
        world_.entries.keepers = {{"k@example.org", std::string("Kim Lee"), id_of(3)}};
        world_.entries.invitations = {invitation("e@x.example")};
    }
    // Leaves the typed text in world_.input, so a test can see whether the controller cleared it
    // through clear_keep_input or kept it.
    void invite(std::string typed) {
        world_.input = std::move(typed);
        keep_->on_keep_input_event(KeepInputEvent::Enter);
    }

    // details_ and keep_ stand last so that they are destroyed first: their callbacks point into
    // the vault, the world and the event list above them.
    testing::FakeVault vault_;
    FakeKeepWorld world_;
    QObject owner_;
    std::vector<DetailsEventTag> events_;
    std::optional<DetailsController> details_;
    std::shared_ptr<KeepController> keep_;
};

TEST_F(KeepControllerTest, UpAndDownCycleThroughTheInputAndTheEntries) {
    struct Case {
        const char* name;
        bool entries;
        bool menu_open;
        std::vector<int> steps;
        std::vector<std::optional<std::size_t>> targets;
    };
    // The input, written as nullopt, is one more stop beside the entries. With two entries, three
    // steps down give 0, 1 and the input again, and two steps up give 1 and 0. With no entries the
    // input is the sole stop. An open row menu leaves the target alone, though the key still
    // counts as handled.
    const std::vector<Case> cases = {
        {"down from the input", true, false, {1, 1, 1}, {0u, 1u, std::nullopt}},
        {"up from the input", true, false, {-1, -1}, {1u, 0u}},
        {"no entries", false, false, {1, -1}, {std::nullopt, std::nullopt}},
        {"row menu open", true, true, {1, -1}, {std::nullopt, std::nullopt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world_.entries = {};
        if (c.entries) {
            two_entries();
        }
        // A new sheet per case, so the target starts at the input and not where the previous case
        // left it.
        open_sheet();
        sheet().row_menu_open = c.menu_open;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            EXPECT_EQ(details_->on_key(c.steps[i] < 0 ? DetailsKey::Up : DetailsKey::Down),
                      KeyAnswer::Handled);
            EXPECT_EQ(sheet().target, c.targets[i]) << "step " << i;
        }
    }
}

TEST_F(KeepControllerTest, TypedAddressesAreTrimmedCheckedAndSentOnce) {
    open_sheet();
    invite("  ");
    // Compared with the account's address after trimming and without regard to case, so this is
    // still the owner. The empty invites list covers the blank line before it too.
    invite(" OWNER@Example.COM ");
    EXPECT_TRUE(world_.invites.empty());
    EXPECT_EQ(sheet().error, "That's your own e-mail. Pick someone else.");
    // Typing clears the error and the selection, never the busy state.
    keep_->on_keep_input_event(KeepInputEvent::Changed);
    EXPECT_FALSE(sheet().error);
    invite("  ana@example.org\t");
    // The first send is still unanswered, so the sheet is busy and this second Enter is dropped.
    // One trimmed address is recorded.
    invite("  ana@example.org\t");
    ASSERT_EQ(world_.invites, (std::vector<std::string>{"ana@example.org"}));
    EXPECT_TRUE(sheet().busy);
    EXPECT_TRUE(sheet().sending);
    keep_->on_keep_input_event(KeepInputEvent::Changed);
    EXPECT_TRUE(sheet().busy);
    // The answer spells the address with a capital A, yet it matches the typed one. The toast
    // takes the first word of the name, and keep_hint 1 makes it a recovery code.
    world_.copies[0].set_value(shared_with("Ana@Example.org", "Ana Souza"));
    pump();
    EXPECT_FALSE(sheet().busy);
    EXPECT_FALSE(sheet().sending);
    EXPECT_TRUE(world_.input.empty());
    EXPECT_EQ(world_.toasts, (std::vector<std::string>{"Ana now keeps your recovery code"}));
}

TEST_F(KeepControllerTest, AnswersOfTheSameSheetAndOfAnEarlierOne) {
    open_sheet();
    invite("e@x.example");
    world_.copies[0].set_value(invited("e@x.example"));
    pump();
    invite("f@x.example");
    // The sheet that asked is still open, so the refusal appears on it and the typed address stays
    // in the input for another try.
    world_.copies[1].set_value(std::unexpected(Error(Error::Server{"too_many_invitations"})));
    pump();
    EXPECT_EQ(sheet().error,
              "Too many invitations are waiting on this item. Cancel one before "
              "inviting someone else.");
    EXPECT_EQ(world_.input, "f@x.example");
    // Closed and reopened while an invitation runs: the outcome is a toast, the new sheet idle.
    invite("g@x.example");
    open_sheet();
    EXPECT_FALSE(sheet().busy);
    world_.copies[2].set_value(std::unexpected(Error(Error::Offline{})));
    pump();
    EXPECT_FALSE(sheet().error);
    EXPECT_FALSE(sheet().busy);
    EXPECT_EQ(world_.toasts, (std::vector<std::string>{
                                 "Invitation sent to e@x.example",
                                 i18n::translate("errors.offline"),
                             }));
    // A controller gone drops the answer.
    invite("h@x.example");
    keep_.reset();
    // The world is still alive and would record a toast, so a count that stays at 2 shows that the
    // answer was dropped.
    world_.copies[3].set_value(invited("h@x.example"));
    pump();
    EXPECT_EQ(world_.toasts.size(), 2u);
}

TEST_F(KeepControllerTest, RowMenuEntriesResendCancelAndRemove) {
    two_entries();
    open_sheet();
    // Enter with an entry selected opens its menu at item 0.
    keep_->move_keep_selection(1);
    keep_->on_keep_input_event(KeepInputEvent::Enter);
    EXPECT_TRUE(sheet().row_menu_open);
    EXPECT_EQ(sheet().menu_choice, 0u);
    EXPECT_EQ(world_.focus.back(), "menu");
    EXPECT_TRUE(world_.invites.empty());
    // A keeper's item 0 only closes the menu.
    keep_->run_keep_entry_action(0, 0);
    EXPECT_FALSE(sheet().row_menu_open);
    EXPECT_FALSE(d().keep_row_menu_open);
    EXPECT_FALSE(d().keep_dialog);
    EXPECT_EQ(world_.focus.back(), "keep input");
    keep_->run_keep_entry_action(2, 0);  // past the entries
    keep_->run_keep_entry_action(1, 2);  // past the menu
    EXPECT_TRUE(world_.resends.empty());
    EXPECT_TRUE(world_.cancels.empty());

    EXPECT_EQ(keep_->option_label(1, 0), "Resend invitation");
    keep_->run_keep_entry_action(1, 0);
    ASSERT_EQ(world_.resends.size(), 1u);
    // The resend above has not been answered, so the sheet is busy and the cancellation must not
    // start. The same call works once the answer has landed.
    keep_->run_keep_entry_action(1, 1);  // busy
    EXPECT_TRUE(world_.cancels.empty());
    world_.resends[0].set_value(invited("e@x.example"));
    pump();
    keep_->run_keep_entry_action(1, 1);
    ASSERT_EQ(world_.cancels.size(), 1u);
    world_.cancels[0].set_value(AccountResult<void>{});
    pump();
    // The finished cancellation adds no toast of its own; the one recorded here belongs to the
    // resend.
    EXPECT_EQ(world_.toasts, (std::vector<std::string>{"Invitation resent to e@x.example"}));
    EXPECT_FALSE(sheet().busy);

    // A keeper's item 1 opens the remove dialog, its box ticked on the recovery-code item.
    keep_->run_keep_entry_action(0, 1);
    ASSERT_TRUE(d().keep_dialog);
    // std::get throws when the dialog holds another kind, so this also checks which dialog was
    // opened.
    const auto& remove = std::get<KeepDialog::RemoveKeeper>(d().keep_dialog->dialog->value);
    EXPECT_EQ(remove.display, "Kim Lee");
    EXPECT_EQ(remove.person_id, id_of(3));
    EXPECT_TRUE(remove.new_code);
    EXPECT_EQ(world_.focus.back(), "password");
}

TEST_F(KeepControllerTest, AnAccountKeyResendNamesTheAccountKey) {
    vault_.model.keep_hint = 0;
    // SetUp has already opened the item with keep_hint 1, so it is opened again for the changed
    // value to be read.
    open();
    two_entries();
    open_sheet();
    keep_->run_keep_entry_action(1, 0);
    // A resend can also end with the invitee having access. The toast then names the person, as
    // for a first invitation, and not the resending.
    world_.resends[0].set_value(shared_with("e@x.example", "Eva Lima"));
    pump();
    EXPECT_EQ(world_.toasts, (std::vector<std::string>{"Eva now keeps your account key"}));
    keep_->run_keep_entry_action(0, 1);
    const auto& remove = std::get<KeepDialog::RemoveKeeper>(d().keep_dialog->dialog->value);
    // An account key item has no code to replace on removal, so the dialog shows no box and asks
    // for no password.
    EXPECT_FALSE(remove.recovery_code);
    EXPECT_FALSE(backup::needs_password(*d().keep_dialog->dialog));
    EXPECT_FALSE(keep_->dialog_texts()->new_code_box);
}

TEST_F(KeepControllerTest, AJoinedInviteeIsCheckedBeforeTheCodeLeaves) {
    two_entries();
    open_sheet();
    world_.safety_code = std::string(60, '4');
    EXPECT_EQ(keep_->option_label(1, 0), "Check safety code");
    EXPECT_EQ(keep_->option_label(1, 1), "Cancel invitation");
    keep_->run_keep_entry_action(1, 0);
    EXPECT_TRUE(world_.resends.empty());
    ASSERT_TRUE(keep_->check_keeper());
    EXPECT_EQ(d().key_context(), "ItemShare");
    EXPECT_EQ(keep_->dialog_texts()->title, "Check e@x.example's code");

    // The refusal keeps the dialog open with its error, which is why the second confirm can follow
    // without opening it again. Both attempts reach the service, hence two confirms.
    world_.confirmed = std::unexpected(Error(Error::Server{"keys_changed"}));
    keep_->confirm();
    EXPECT_EQ(keep_->controls_error(), "Their keys changed. Invite them again.");
    world_.confirmed = {};
    keep_->confirm();
    EXPECT_EQ(world_.confirms, 2);
    EXPECT_FALSE(d().keep_dialog);
    EXPECT_FALSE(keep_->check_keeper());
    EXPECT_EQ(world_.toasts,
              (std::vector<std::string>{"Confirmed. They get the code at the next sync."}));
}

TEST_F(KeepControllerTest, TheSelectionFollowsTheBackupStateOnlyWhileItsEntryStays) {
    struct Case {
        const char* name;
        std::size_t target;
        bool menu_open;
        std::vector<std::string> new_invitations;
        std::optional<std::size_t> kept;
    };
    const std::vector<Case> cases = {
        {"same key at the index", 1, false, {"e@x.example", "z@x.example"}, 1u},
        {"another key at the index", 1, true, {"z@x.example"}, std::nullopt},
        {"the entry left", 1, false, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        two_entries();
        open_sheet();
        sheet().target = c.target;
        sheet().row_menu_open = c.menu_open;
        world_.focus.clear();
        world_.entries.invitations.clear();
        for (const auto& email : c.new_invitations) {
            world_.entries.invitations.push_back(invitation(email));
        }
        keep_->on_backup_state_changed();
        EXPECT_EQ(sheet().target, c.kept);
        // One row for the keeper, who stays in each case, plus one per invitation.
        EXPECT_EQ(sheet().row_keys.size(), 1 + c.new_invitations.size());
        EXPECT_FALSE(sheet().row_menu_open && !c.kept);
        // The focus moves only when a menu closes with its entry. Otherwise it is left alone, so a
        // change of state in the background doesn't pull it away from the user.
        EXPECT_EQ(world_.focus.empty(), !c.menu_open);
    }
}

TEST_F(KeepControllerTest, ANewKeepersSummaryReadsTheItemAgainAndKeepsWhatWasRevealed) {
    ShareSummary summary;
    KeepServices services = world_.services();
    services.share_summary = [&summary](const vault::ItemId&) { return summary; };
    // Replaces the fixture's controller with one that also has a share summary. Its hooks aren't
    // installed in details_, because the test calls the controller directly.
    keep_ = std::make_shared<KeepController>(*details_, std::move(services), &owner_);
    keep_->set_view_hooks(world_.view());
    d().revealed.push_back({FieldRef{DetailField::Password, 0}, vault::SecretString("pw")});
    const int builds = vault_.model_builds;
    keep_->on_backup_state_changed();  // unchanged
    // An unchanged summary must not read the item again; the build counter is what makes such a
    // needless read visible.
    EXPECT_EQ(vault_.model_builds, builds);
    summary.keepers_text = "With Carla.";
    keep_->on_backup_state_changed();
    // One changed summary costs exactly one build. The password revealed before it is set aside
    // during the build and put back after it.
    EXPECT_EQ(vault_.model_builds, builds + 1);
    ASSERT_EQ(d().revealed.size(), 1u);
    EXPECT_EQ(d().revealed[0].text, "pw");
    // The item can no longer be shown: the set-aside values go with it.
    summary.keepers_text = "With Carla and Dan.";
    vault_.gone = true;
    keep_->on_backup_state_changed();
    EXPECT_TRUE(d().revealed.empty());
}

TEST_F(KeepControllerTest, TheRemoveDialogAsksForThePasswordOnlyWithTheBoxTicked) {
    two_entries();
    open_sheet();
    keep_->run_keep_entry_action(0, 1);
    auto texts = keep_->dialog_texts();
    EXPECT_TRUE(texts->new_code_box);
    EXPECT_EQ(texts->password_hint, "Needed to make the new code.");
    EXPECT_EQ(texts->confirm, "Remove");
    world_.password = "hunter2";
    // Reaches the fake confirm_dialog, which marks the sheet busy and gives no answer, so the
    // checks below run in the middle of a removal.
    keep_->confirm();
    EXPECT_EQ(world_.dialog_confirms, 1);
    EXPECT_TRUE(d().keep_dialog->busy);
    // Busy: the box, Escape and Cancel do nothing.
    keep_->toggle_new_code();
    EXPECT_EQ(details_->on_key(DetailsKey::Dismiss), KeyAnswer::Handled);
    keep_->cancel_keep_dialog();
    ASSERT_TRUE(d().keep_dialog);
    EXPECT_TRUE(std::get<KeepDialog::RemoveKeeper>(d().keep_dialog->dialog->value).new_code);
    // The landed step clears busy before its outcome.
    d().keep_dialog->busy = false;
    // The arguments are a toast text, an error text and whether the user has left the item. A
    // wrong password is shown at the password field; other errors, like the one for a missing new
    // code below, go to the controls.
    keep_->show_outcome(std::nullopt, i18n::translate("errors.wrongPassword"), false);
    EXPECT_EQ(keep_->password_error(), "Wrong master password.");
    EXPECT_FALSE(keep_->controls_error());
    keep_->on_password_event(backup::PasswordEvent::Changed);
    EXPECT_FALSE(keep_->password_error());
    keep_->show_outcome(std::nullopt, i18n::translate("backup.removedWithoutCode"), false);
    EXPECT_EQ(keep_->controls_error(),
              "The person was removed, but the new code wasn't made. Try again.");
    // Unticked: no password, focus on the view, no hint.
    keep_->toggle_new_code();
    EXPECT_FALSE(backup::needs_password(*d().keep_dialog->dialog));
    EXPECT_FALSE(keep_->controls_error());
    EXPECT_EQ(world_.focus.back(), "view");
    EXPECT_FALSE(keep_->dialog_texts()->password_hint);
    // With neither a toast nor an error the dialog closes silently. The sheet below it is still
    // open, so the focus returns to its input.
    keep_->show_outcome(std::nullopt, std::nullopt, false);
    EXPECT_FALSE(d().keep_dialog);
    EXPECT_TRUE(world_.toasts.empty());
    EXPECT_EQ(world_.focus.back(), "keep input");
}

TEST_F(KeepControllerTest, NoticesOpenTheNewCodeOrTheLeaveDialog) {
    // Notices stand on the page itself, so these dialogs must open without a sheet under them.
    d().keep_sheet.reset();
    NoticeAction action;
    action.kind = NoticeAction::Kind::NewRecoveryCode;
    details_->run_notice_action(action);
    ASSERT_TRUE(d().keep_dialog);
    EXPECT_EQ(keep_->dialog_texts()->description, "who sees it");
    EXPECT_EQ(keep_->dialog_texts()->busy, "Generating…");
    EXPECT_EQ(world_.focus.back(), "password");
    // A toast text means success: it is shown and the dialog closes.
    keep_->show_outcome(i18n::translate("backup.newCodeDone"), std::nullopt, false);
    EXPECT_EQ(world_.toasts, (std::vector<std::string>{"New recovery code made"}));
    EXPECT_FALSE(d().keep_dialog);

    // Role 1 stands for someone the item was shared with, so the text names the owner, who would
    // have to share it again.
    vault_.model.account_role = 1;
    vault_.model.owner_name = "Ana";
    open();
    action.kind = NoticeAction::Kind::Leave;
    details_->run_notice_action(action);
    ASSERT_TRUE(d().keep_dialog);
    EXPECT_EQ(keep_->dialog_texts()->title, "Leave this item?");
    EXPECT_NE(keep_->dialog_texts()->description.find("Ana has to share it again"),
              std::string::npos);
    EXPECT_EQ(world_.focus.back(), "view");
    // The last argument is true because the item is gone for this user: the page goes back and a
    // sync is started, on top of the toast.
    keep_->show_outcome(i18n::translate("sharing.left"), std::nullopt, true);
    EXPECT_EQ(world_.toasts.back(), "You left the item.");
    EXPECT_EQ(events_, (std::vector<DetailsEventTag>{DetailsEventTag::GoBack}));
    EXPECT_EQ(world_.syncs, 1);
}

TEST(KeepTexts, SuccessTextsNameThePersonOrTheAddress) {
    i18n::set_current_locale("en");
    struct Case {
        const char* name;
        Outcome outcome;
        std::string email;
        bool resend;
        bool recovery;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"invited", invited("e@x.example"), "e@x.example", false, true,
         "Invitation sent to e@x.example"},
        {"resent", invited("e@x.example"), "e@x.example", true, false,
         "Invitation resent to e@x.example"},
        {"kept, case and space", shared_with(" ANA@example.org ", "Ana Souza"), "ana@Example.org",
         false, true, "Ana now keeps your recovery code"},
        {"kept, no name", shared_with("ana@example.org", std::nullopt), "ana@example.org", true,
         false, "ana@example.org now keeps your account key"},
        {"kept, nobody matches", shared_with("bo@example.org", "Bo"), "ana@example.org", false,
         true, "ana@example.org now keeps your recovery code"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(keep_success_text(c.outcome, c.email, c.resend, c.recovery), c.text);
    }
}

TEST(KeepTexts, ANamelessKeeperIsCalledByTheirAddress) {
    i18n::set_current_locale("en");
    KeepDialog::RemoveKeeper remove;
    remove.display = "e@x.example";
    remove.email = "e@x.example";
    remove.recovery_code = true;
    // new_code is left at its default here, so there is no password hint even though the item has
    // a recovery code.
    const KeepDialogTexts texts = keep_dialog_texts({remove}, "", "");
    EXPECT_EQ(texts.title, "Remove e@x.example?");
    // rfind with position 0 tests for a prefix: it gives 0 only when the text starts with the
    // address.
    EXPECT_EQ(texts.description.rfind("e@x.example stops seeing this item", 0), 0u);
    EXPECT_FALSE(texts.password_hint);
}

TEST(KeepTexts, TheSafetyCodeReadsAsFourLinesOfThreeGroups) {
    std::string code;
    // Sixty digits make twelve groups of five, three to a line. The first line takes digits 0 to
    // 14 and the second starts at digit 15, which is a 5, so a wrong split would show in the
    // expected text.
    for (int i = 0; i < 60; ++i) {
        code += static_cast<char>('0' + i % 10);
    }
    EXPECT_EQ(check_code_lines(code),
              "01234 56789 01234\n56789 01234 56789\n01234 56789 01234\n56789 01234 56789");
    // A code too short for that layout comes back unchanged.
    EXPECT_EQ(check_code_lines("123"), "123");
}

}  // namespace
}  // namespace vorlamen::command::details
