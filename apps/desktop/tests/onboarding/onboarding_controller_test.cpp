// The onboarding's moves, finishing, the Import hand-over, the shortcut body and the Extension
// rows, over fake ports and a fake scheduler: no display, no server.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/i18n/translate.h"
#include "framework/testing/fake_scheduler.h"
#include "onboarding/onboarding.h"
#include "onboarding_fakes.h"

namespace vorlamen::onboarding {
namespace {

using namespace std::chrono_literals;
using shell::shortcut::SetShortcutOutcome;
using testing::ControllerFixture;
namespace fs = std::filesystem;

// Walks a controller through the steps as a user would, then reads its state, the drawn page or
// what the fake ports recorded. The list of steps given to `make` decides the counter and which
// step finishes. Answers of futures reach the controller through `drain`, and the timed refresh
// through `scheduler_.advance`, so no test waits for real time. With this list, `start` leads to
// Import, and each `skip` after it goes one further: one to Extension, two to Shortcut. Many tests
// below count on these distances.
const std::vector<OnboardingStep> five{OnboardingStep::Import, OnboardingStep::Extension,
                                       OnboardingStep::Shortcut, OnboardingStep::AccountKey,
                                       OnboardingStep::RecoveryCode};

class OnboardingControllerTest : public ControllerFixture {};

TEST(InitialOnboarding, ImportOnlyWithAnOpenerAndTheShortcutAsTheShellListsIt) {
    using Start = shell::OnboardingStep;
    // `Start` is the shell's own enum, where SecretKey and Recovery stand for what the onboarding
    // calls AccountKey and RecoveryCode. `initial_onboarding` translates the one into the other
    // and keeps the order.
    const shell::OnboardingStart all{
        {Start::Import, Start::Extension, Start::Shortcut, Start::SecretKey, Start::Recovery},
        {shell::BrowserKind::Edge}};
    const shell::OnboardingStart no_shortcut{
        {Start::Import, Start::Extension, Start::SecretKey, Start::Recovery}, {}};

    const Onboarding with_opener = initial_onboarding(all, true);
    EXPECT_EQ(with_opener.steps, five);
    // Welcome isn't in `steps`. It is where the view stands before `start`, and so it has no
    // number in the counter.
    EXPECT_EQ(with_opener.step, OnboardingStep::Welcome);
    EXPECT_EQ(with_opener.paired_browsers, std::vector{shell::BrowserKind::Edge});
    // Four rows are there from the start, before any real browser list is set; the first is
    // checked to have no path.
    ASSERT_EQ(with_opener.browsers.size(), 4u);
    EXPECT_FALSE(with_opener.browsers[0].path);

    // Without an opener a chosen file would have nowhere to go, so Import is dropped although the
    // shell lists it.
    EXPECT_EQ(initial_onboarding(all, false).steps,
              (std::vector{OnboardingStep::Extension, OnboardingStep::Shortcut,
                           OnboardingStep::AccountKey, OnboardingStep::RecoveryCode}));
    // Both reasons at once: the shell leaves Shortcut out and there is no opener, so three steps
    // remain.
    EXPECT_EQ(initial_onboarding(no_shortcut, false).steps,
              (std::vector{OnboardingStep::Extension, OnboardingStep::AccountKey,
                           OnboardingStep::RecoveryCode}));
}

TEST_F(OnboardingControllerTest, GetStartedWalksEveryStepAndTheLastFinishesOnce) {
    OnboardingController& view = make(five);
    view.start();
    struct Seen {
        OnboardingStep step;
        std::string counter;
        std::string next;
    };
    // Begins at the second step, because Import is checked before the loop. Each entry describes
    // the page before `next` is called on it, so the call on the entry `5 of 5` is the one that
    // finishes.
    const std::vector<Seen> expected{
        {OnboardingStep::Extension, "2 of 5", "Continue"},
        {OnboardingStep::Shortcut, "3 of 5", "Continue"},
        {OnboardingStep::AccountKey, "4 of 5", "Continue"},
        {OnboardingStep::RecoveryCode, "5 of 5", "Finish"},
    };
    ASSERT_EQ(page().progress.counter, "1 of 5");
    ASSERT_EQ(page().buttons.next, "Choose file…");
    view.skip();  // Import's own button opens the chooser; Skip moves on
    for (const Seen& seen : expected) {
        const StepPageDrawing drawn = page();
        EXPECT_EQ(drawn.step, seen.step);
        EXPECT_EQ(drawn.progress.counter, seen.counter);
        EXPECT_EQ(drawn.buttons.next, seen.next);
        EXPECT_EQ(drawn.buttons.skip, "Skip");
        EXPECT_TRUE(drawn.buttons.enabled);
        // Checked before each move: reaching the last step isn't yet finishing.
        EXPECT_EQ(finished_, 0);
        view.next();
    }
    EXPECT_EQ(finished_, 1);
    view.next();
    view.skip();
    EXPECT_EQ(finished_, 1) << "a second click before the window closes finishes nothing";
}

TEST_F(OnboardingControllerTest, SkipOnTheLastStepAndOpenMyKeyringFinish) {
    OnboardingController& first = make({OnboardingStep::AccountKey, OnboardingStep::RecoveryCode});
    first.start();
    first.skip();
    first.skip();
    EXPECT_EQ(finished_, 1);

    // `make` replaces the controller, but `finished_` belongs to the fixture and goes on counting,
    // so the second finish brings it to 2.
    OnboardingController& second = make(five);
    // Puts a recording on the fake by hand. Opening the keyring leaves the onboarding too, so it
    // has to cancel the recording as the other moves do.
    recorder_.recording_ = true;
    second.go_to_vault();
    EXPECT_EQ(finished_, 2);
    EXPECT_FALSE(recorder_.recording_);
    // Finishing is reported through the port and doesn't move the step.
    EXPECT_EQ(second.state().step, OnboardingStep::Welcome);
}

TEST_F(OnboardingControllerTest, ImportHandsTheLastChosenFileOverOnceThenShowsExtension) {
    OnboardingController& view = make(five);
    view.start();

    view.next();  // cancelled
    ASSERT_EQ(choosers_.size(), 1u);
    // A cancelled chooser answers with an empty list, which is a result and not a failure. Both it
    // and the failure below leave the view on Import, where the user can choose again.
    choosers_[0].set_value(std::vector<fs::path>{});
    drain();
    EXPECT_EQ(view.state().step, OnboardingStep::Import);
    EXPECT_TRUE(opened_.empty());

    view.next();  // failed
    choosers_[1].set_failure(framework::TaskFailure::Failed);
    drain();
    EXPECT_EQ(view.state().step, OnboardingStep::Import);

    view.next();
    // Of two files just the last is handed over. Its name has spaces, a `;` and a `~`, and must
    // arrive as one unchanged path.
    choosers_[2].set_value(std::vector<fs::path>{"/tmp/a.csv", "/tmp/b; rm -rf ~.1pux"});
    drain();
    EXPECT_EQ(opened_, std::vector<fs::path>{"/tmp/b; rm -rf ~.1pux"});
    EXPECT_EQ(view.state().step, OnboardingStep::Extension);
    EXPECT_EQ(page().progress.counter, "2 of 5");
}

TEST_F(OnboardingControllerTest, AnswerOfAChooserAfterTheViewWentIsDropped) {
    OnboardingController& view = make(five);
    view.start();
    view.next();
    // The chooser's promise lives in the fixture, so it can still be fulfilled once the view is
    // gone. Its answer must then not reach `open_import`.
    drop_view();
    choosers_[0].set_value(std::vector<fs::path>{"/tmp/a.csv"});
    drain();
    EXPECT_TRUE(opened_.empty());
}

TEST_F(OnboardingControllerTest, WhileAnInvitationIsSendingSkipAndNextAreDisabledAndIgnored) {
    OnboardingController& view = make(five);
    give_own_items();
    // There is no `start` here: the first `skip` takes Welcome to Import, and the other three lead
    // to Extension, Shortcut and AccountKey.
    for (int i = 0; i < 4; ++i) {
        view.skip();
    }
    ASSERT_EQ(view.state().step, OnboardingStep::AccountKey);
    key_email_.text_ = "someone@example.test";
    view.email_event(SpareKeyKind::AccountKey, EmailEvent::Enter);
    ASSERT_EQ(view.state().account_key_invite.state(), KeeperInvite::State::Sending);

    EXPECT_FALSE(page().buttons.enabled);
    // The page draws the buttons as disabled, but the controller has to refuse the moves itself,
    // as these calls don't pass through the buttons. Moving on now would leave the row while its
    // answer is still open.
    view.skip();
    view.next();
    EXPECT_EQ(view.state().step, OnboardingStep::AccountKey);
    EXPECT_EQ(finished_, 0);

    give_copies_[0].set_value(InviteResult(sync::BackupCopyOutcome{
        sync::BackupCopyOutcome::Invited{sync::VerifiedBackupInvitation{}}}));
    drain();
    // The answer has ended Sending, and with it the block on the footer.
    EXPECT_TRUE(page().buttons.enabled);
    view.next();
    EXPECT_EQ(view.state().step, OnboardingStep::RecoveryCode);
}

TEST_F(OnboardingControllerTest, EnteringAKeeperStepFocusesItsInput) {
    OnboardingController& view = make({OnboardingStep::AccountKey, OnboardingStep::RecoveryCode});
    view.start();
    EXPECT_EQ(key_email_.focused_, 1);
    // Each keeper step has its own input, and entering one must leave the other alone.
    EXPECT_EQ(code_email_.focused_, 0);
    view.skip();
    EXPECT_EQ(code_email_.focused_, 1);
}

TEST_F(OnboardingControllerTest, TheRefreshTicksEveryTwoSecondsOnlyOnExtension) {
    OnboardingController& view = make(five);
    view.start();
    // Time enough for two ticks, had the refresh been running on this step.
    scheduler_.advance(4s);
    EXPECT_EQ(paired_reads_, 0) << "not on Import";

    view.skip();  // Extension
    ASSERT_EQ(page().progress.counter, "2 of 5");
    // Draws the page again at each call, so it shows the paired list the controller holds at that
    // moment. A kind without a row counts as not installed.
    const auto installed = [&](shell::BrowserKind kind) {
        const StepPageDrawing drawn = page();
        for (const BrowserRowDrawing& row : std::get<ExtensionBody>(drawn.body).rows) {
            if (row.kind == kind) {
                return row.installed;
            }
        }
        return false;
    };
    // Stops 1 ms short of the first tick, and the advance of 1 ms below reaches it. The check in
    // between also shows that entering Extension reads nothing at once.
    scheduler_.advance(1999ms);
    EXPECT_EQ(paired_reads_, 0);
    // Taken before the first tick. `paired_` is still empty then, like the list in the state, so
    // that tick reads the port but must not call `changed`.
    const int renders = changed_;
    scheduler_.advance(1ms);
    EXPECT_EQ(paired_reads_, 1);
    EXPECT_EQ(changed_, renders) << "an unchanged list renders nothing";
    EXPECT_FALSE(installed(shell::BrowserKind::Edge));

    // Changes just the fake. The controller learns of it at the next tick, which then renders
    // once.
    paired_ = {shell::BrowserKind::Edge};
    scheduler_.advance(2s);
    EXPECT_EQ(paired_reads_, 2);
    EXPECT_EQ(changed_, renders + 1);
    EXPECT_TRUE(installed(shell::BrowserKind::Edge));

    view.skip();  // Shortcut: the ticks stop
    // Ten seconds would be five more ticks, yet the count of reads stays at 2.
    scheduler_.advance(10s);
    EXPECT_EQ(paired_reads_, 2);
}

TEST_F(OnboardingControllerTest, EveryMoveEndsARecordingAndChangeFocusesFirst) {
    OnboardingController& view = make(five);
    view.start();
    view.skip();
    view.skip();
    ASSERT_EQ(view.state().step, OnboardingStep::Shortcut);
    // Drops whatever the moves up to here have logged, so the comparison sees the Change action
    // alone.
    log_.clear();
    view.shortcut_action(ShortcutAction::Change);
    // The focus has to come before the recording, so that the view receives the keys of the new
    // combination from the first one on.
    EXPECT_EQ(log_, (std::vector<std::string>{"focus view", "start recording"}));
    view.shortcut_action(ShortcutAction::Cancel);
    EXPECT_FALSE(recorder_.recording_);
    view.shortcut_action(ShortcutAction::Change);
    // Cleared while the second recording is running, so the entry expected below can come from
    // `next` alone.
    log_.clear();
    view.next();
    EXPECT_EQ(log_, std::vector<std::string>{"cancel recording"});
    EXPECT_FALSE(recorder_.recording_);
}

TEST_F(OnboardingControllerTest, TheShortcutBoxFollowsTheStoredCombination) {
    using shell::shortcut::KeyCombo;
    OnboardingController& view = make(five);
    view.start();
    view.skip();
    view.skip();
    // Renders anew at each call, and the port reads `shortcut_` each time. Setting that field is
    // therefore enough to change the box, with no event sent to the controller.
    const auto body = [&] { return std::get<ShortcutBody>(page().body); };
    const auto texts = [](const ShortcutBody& drawn) {
        std::vector<std::string> caps;
        for (const KeyCap& cap : drawn.caps) {
            caps.push_back(cap.text);
        }
        return caps;
    };
    const auto action_ids = [](const ShortcutBody& drawn) {
        std::vector<std::string> ids;
        for (const ShortcutButtonDrawing& action : drawn.actions) {
            ids.push_back(action.id);
        }
        return ids;
    };

    // The default combination offers Change alone, as there is nothing to go back to.
    shortcut_ = StoredShortcut{shell::shortcut::default_key_combo(), true, true};
    EXPECT_EQ(body().id, "shortcut");
    EXPECT_EQ(texts(body()), (std::vector<std::string>{"Ctrl", "Shift", "\\"}));
    EXPECT_EQ(action_ids(body()), std::vector<std::string>{"change-shortcut"});
    EXPECT_FALSE(body().line);

    // A combination other than the default adds the reset button, placed before Change.
    shortcut_ = StoredShortcut{KeyCombo{"Backslash", false, true, true, false}, true, true};
    EXPECT_EQ(texts(body()), (std::vector<std::string>{"Alt", "Shift", "\\"}));
    EXPECT_EQ(action_ids(body()), (std::vector<std::string>{"reset-shortcut", "change-shortcut"}));

    // A stored value without a combination means the shortcut is off. That differs from the
    // default, so it can be reset, unlike an empty `shortcut_` further down.
    shortcut_ = StoredShortcut{std::nullopt, false, true};
    EXPECT_EQ(texts(body()), std::vector<std::string>{"Off"});
    EXPECT_EQ(action_ids(body()).front(), "reset-shortcut");

    shortcut_ = std::nullopt;  // no `Shortcuts` global: the default, and nothing to restore
    EXPECT_EQ(texts(body()), (std::vector<std::string>{"Ctrl", "Shift", "\\"}));
    EXPECT_EQ(action_ids(body()), std::vector<std::string>{"change-shortcut"});

    // While recording: the held modifiers in their fixed order, then "+ a key".
    view.shortcut_action(ShortcutAction::Change);
    // Alt is pressed first and Ctrl second, so the expected `Ctrl`, `Alt` can't come from the
    // order of the presses. Each call names just the key that changed, and the view gathers what
    // is held.
    view.modifier_key(HeldModifiers{.alt = true}, true);
    view.modifier_key(HeldModifiers{.control = true}, true);
    EXPECT_EQ(body().id, "shortcut-recording");
    EXPECT_EQ(texts(body()), (std::vector<std::string>{"Ctrl", "Alt"}));
    EXPECT_EQ(body().trailing, "+ a key");
    EXPECT_EQ(body().actions, (std::vector<ShortcutButtonDrawing>{
                                  {"change-shortcut", "Cancel", ShortcutAction::Cancel}}));
    // `false` stands for a release: it takes Alt away and leaves Ctrl held.
    view.modifier_key(HeldModifiers{.alt = true}, false);
    EXPECT_EQ(texts(body()), std::vector<std::string>{"Ctrl"});
}

TEST_F(OnboardingControllerTest, TheLineUnderTheShortcutBoxByStatus) {
    struct Case {
        SetShortcutOutcome status;
        bool recording;
        std::optional<std::string> id;
        std::optional<std::string> text;
    };
    const std::string unavailable = shortcut_error_text(false);
    // Checks the sentence itself before the table uses it: it has to name the modifiers Ctrl and
    // Super.
    ASSERT_NE(unavailable.find("Ctrl"), std::string::npos);
    ASSERT_NE(unavailable.find("Super"), std::string::npos);
    // An error wins over the hint: the fourth case is recording with NotRegistered and still shows
    // the error. With Saved the hint is drawn while recording, and no line at all otherwise.
    const std::vector<Case> cases{
        {SetShortcutOutcome::Saved, false, std::nullopt, std::nullopt},
        {SetShortcutOutcome::Saved, true, "shortcut-hint", shortcut_recording_hint()},
        {SetShortcutOutcome::NotRegistered, false, "shortcut-error", unavailable},
        {SetShortcutOutcome::NotRegistered, true, "shortcut-error", unavailable},
        {SetShortcutOutcome::NotSaved, false, "shortcut-error", "Something went wrong. Try again."},
    };
    OnboardingController& view = make(five);
    view.start();
    view.skip();
    view.skip();
    for (const Case& c : cases) {
        // Set straight on the fake, because `start_recording` puts the status back to Saved and so
        // couldn't give the case of an error during a recording.
        recorder_.status_ = c.status;
        recorder_.recording_ = c.recording;
        const std::optional<ShortcutLineDrawing> line = std::get<ShortcutBody>(page().body).line;
        // Has to stop the test on a mismatch, as the block below reads `*c.id` whenever a line is
        // drawn.
        ASSERT_EQ(line.has_value(), c.id.has_value()) << static_cast<int>(c.status);
        if (line) {
            EXPECT_EQ(line->id, *c.id);
            EXPECT_EQ(line->text, *c.text);
            EXPECT_EQ(line->error, *c.id == "shortcut-error");
        }
    }
}

TEST_F(OnboardingControllerTest, InstallHandsTheRowsKindAndTheBrowserList) {
    OnboardingController& view = make(five);
    // `install` takes a row's index in this list: 1 is Chrome, and 2 is one past the end and must
    // not reach the port. The port gets the whole list with the kind, not just the chosen row.
    view.set_browsers({BrowserEntry{"/opt/edge", true, shell::BrowserKind::Edge},
                       BrowserEntry{"/opt/chrome", false, shell::BrowserKind::Chrome}});
    view.install(1);
    view.install(2);  // no such row
    ASSERT_EQ(installs_.size(), 1u);
    EXPECT_EQ(installs_[0].first, shell::BrowserKind::Chrome);
    EXPECT_EQ(installs_[0].second.size(), 2u);
}

}  // namespace
}  // namespace vorlamen::onboarding
