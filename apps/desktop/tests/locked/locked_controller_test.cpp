/*
 * Drives LockedController with fakes for its surface, unlocker and session, and with a scheduler
 * that a test moves on through advance. The fake unlocker answers nothing by itself: it stores
 * each callback, and the test calls it when it wants the result, possibly after the controller is
 * gone. Outcomes are read from the controller's record and from the counters and lists in the
 * fakes. The fakes outlive a controller that a test replaces, so their counts run on unless the
 * test resets them or takes a baseline.
 */
#include "locked/locked_controller.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/i18n/translate.h"
#include "framework/testing/fake_scheduler.h"
#include "vault/testing/released_blocks.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::locked {
namespace {

using namespace std::chrono_literals;
using Kind = PasswordState::Kind;
using Error = sync::AccountErrorKind;

// The arguments of one animate_window call, comparable so that a test can match size and duration
// in one expectation.
struct Resize {
    double width;
    double height;
    std::chrono::milliseconds duration;
    friend bool operator==(const Resize&, const Resize&) = default;
};

// Stands in for the window and its input. The public fields serve both ways: a test sets text,
// active and focus, and reads the counters. Setting text directly does not tell the controller;
// the fixture's type() does both.
class FakeSurface final : public LockedSurface {
  public:
    void focus_input() override { ++focused; }
    void select_all_input() override { ++selected_all; }
    void clear_input() override { text.clear(); }
    vault::SecretString input_text() const override { return vault::SecretString(text); }
    bool input_empty() const override { return text.empty(); }
    void set_masked(bool mask) override { masked = mask; }
    bool window_active() const override { return active; }
    FocusWindow focus_window() const override { return focus; }
    void bring_forward() override {
        ++brought_forward;
        // Activation succeeds at once, so a test that wants the window inactive again must set it.
        active = true;
    }
    std::optional<framework::ForegroundTask> animate_window(
        double width, double height, std::chrono::milliseconds duration) override {
        resizes.push_back({width, height, duration});
        // No task is handed back because nothing is animated; the tests go through the help
        // panel's timings with the scheduler instead.
        return std::nullopt;
    }
    void redraw() override { ++redraws; }

    std::string text;
    bool masked = false;
    bool active = true;
    FocusWindow focus = FocusWindow::Ours;
    int focused = 0;
    int selected_all = 0;
    int brought_forward = 0;
    int redraws = 0;
    std::vector<Resize> resizes;
};

// A password and its callback share an index, as do a prompt and its callback, since each call
// appends to both lists. Calling a stored callback is what completes the request.
class FakeUnlocker final : public Unlocker {
  public:
    void unlock_with_password(
        vault::SecretString password,
        std::move_only_function<void(PasswordUnlockResult)> deliver) override {
        passwords.emplace_back(password.view());
        password_deliveries.push_back(std::move(deliver));
    }
    void quick_unlock(std::string prompt,
                      std::move_only_function<void(QuickUnlockResult)> deliver) override {
        prompts.push_back(std::move(prompt));
        quick_deliveries.push_back(std::move(deliver));
    }
    bool quick_unlock_allowed() override { return allowed; }
    void forget_unlock_key() override { ++forgotten; }

    // Set this before make_controller when the button should be offered from the start: a new
    // controller already has hello_offered filled in.
    bool allowed = false;
    int forgotten = 0;
    std::vector<std::string> passwords;
    std::vector<std::move_only_function<void(PasswordUnlockResult)>> password_deliveries;
    std::vector<std::string> prompts;
    std::vector<std::move_only_function<void(QuickUnlockResult)>> quick_deliveries;
};

class FakeSession final : public LockedSession {
  public:
    void open(vault::VaultStore store, UnlockMethod method) override {
        methods.push_back(method);
        { const vault::VaultStore taken = std::move(store); }
        open_now = true;
        // The hook comes last, once the store is destroyed and the session counts as open, because
        // tests destroy the controller from inside it.
        if (on_open) {
            on_open();
        }
    }
    bool vault_open() const override { return open_now; }

    bool open_now = false;
    std::vector<UnlockMethod> methods;
    std::function<void()> on_open;
};

class LockedControllerTest : public ::testing::Test {
  protected:
    LockedControllerTest() { make_controller(); }

    // Also used by tests to start afresh. The new controller is built before the old one is
    // destroyed, and both are given the same fakes.
    void make_controller() {
        controller_ =
            std::make_unique<LockedController>(surface_, unlocker_, session_, scheduler_,
                                               "unlock Vorlamen", [this] { ++recoveries_; });
    }
    // c() and r() look the controller up on each call, so they follow a replacement, but neither
    // may be used after controller_.reset().
    LockedController& c() { return *controller_; }
    const Locked& r() { return controller_->record(); }

    // Replaces the whole input and then reports the edit; an empty string plays the user clearing
    // the field.
    void type(std::string text) {
        surface_.text = std::move(text);
        c().on_password_edited();
    }
    // Makes a real store, at the same path on each call.
    vault::VaultStore unlocked_store() {
        return vault::testing::create_store(dir_ / "vault.sqlite", account_);
    }

    framework::testing::FakeScheduler scheduler_;
    FakeSurface surface_;
    FakeUnlocker unlocker_;
    FakeSession session_;
    vault::testing::TempDir dir_;
    vault::testing::TestAccount account_ = vault::testing::make_account();
    int recoveries_ = 0;
    // Declared last so that it is destroyed first, while the fakes and the scheduler it was given
    // still exist.
    std::unique_ptr<LockedController> controller_;
};

// The fake starts unmasked, so a masked input shows that the constructor itself set it.
TEST_F(LockedControllerTest, StartsMaskedAndTyping) {
    EXPECT_TRUE(surface_.masked);
    EXPECT_EQ(r().state.kind, Kind::Typing);
    EXPECT_EQ(r().help_state, HelpState::Closed);
    EXPECT_EQ(r().hello_state, HelloState::NotAsked);
    EXPECT_FALSE(r().hello_offered);
}

TEST_F(LockedControllerTest, EnterSubmitsTheTypedTextOnce) {
    type("pässwörd");
    c().on_password_entered();
    EXPECT_EQ(r().state.kind, Kind::Checking);
    EXPECT_EQ(r().check_generation, 1u);
    c().on_password_entered();
    EXPECT_EQ(unlocker_.passwords, std::vector<std::string>{"pässwörd"});
    EXPECT_EQ(r().check_generation, 1u) << "the second Enter is refused by Checking";
}

TEST_F(LockedControllerTest, EnterChangesNothingOnEmptyInputOrWhileAsking) {
    c().on_password_entered();
    EXPECT_TRUE(unlocker_.passwords.empty());
    EXPECT_EQ(r().state.kind, Kind::Typing);

    type("secret");
    // Written straight into the record, to reach Asking without a quick unlock request.
    c().record().hello_state = HelloState::Asking;
    c().on_password_entered();
    EXPECT_TRUE(unlocker_.passwords.empty());
    // Still 0, so neither Enter began a check.
    EXPECT_EQ(r().check_generation, 0u);
}

TEST_F(LockedControllerTest, RightPasswordOpensTheSessionLast) {
    type("secret");
    c().on_password_entered();
    // The session's notice drops the lock screen: nothing may touch the controller after it.
    session_.on_open = [this] { controller_.reset(); };
    // The controller is destroyed during this call, by way of the session's hook. The code that
    // runs after open() returns must therefore use no member of it.
    unlocker_.password_deliveries.at(0)(unlocked_store());
    EXPECT_EQ(session_.methods, std::vector<UnlockMethod>{UnlockMethod::Password});
    EXPECT_EQ(controller_, nullptr);
    // The session took the store, so the unlock key stays.
    EXPECT_EQ(unlocker_.forgotten, 0);
}

TEST_F(LockedControllerTest, WrongPasswordSelectsTheTextAndAnEditStartsOver) {
    type("pässwörd");
    c().on_password_entered();
    unlocker_.password_deliveries.at(0)(std::unexpected(Error::WrongPassword{}));
    EXPECT_EQ(r().state.kind, Kind::Wrong);
    EXPECT_EQ(surface_.selected_all, 1);
    EXPECT_EQ(surface_.text, "pässwörd") << "kept, to be replaced by the next key";
    // Acts as the next key on a selected text, which replaces all of it.
    type("x");
    EXPECT_EQ(r().state.kind, Kind::Typing);
    EXPECT_TRUE(session_.methods.empty());
}

TEST_F(LockedControllerTest, OtherFailuresShowTheirTextAndClearTheInput) {
    struct Row {
        const char* name;
        Error error;
        std::string message;
    };
    const std::vector<Row> rows = {
        {"device keys", Error::DeviceKeys{sync::DeviceKeyError::Failed},
         "The system keyring couldn't protect this device's keys. Try again."},
        {"internal", Error::Internal{}, "Something went wrong. Try again."},
        {"weak password reads as its own sentence", Error::WeakPassword{},
         "The master password is easy to guess. Use at least 10 characters and avoid sequences "
         "and common passwords."},
    };
    // One controller serves every row: typing again leads out of the previous row's failure.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        type("secret");
        c().on_password_entered();
        // Callbacks pile up over the rows, so the latest one belongs to this row's check.
        unlocker_.password_deliveries.back()(std::unexpected(row.error));
        EXPECT_EQ(r().state.kind, Kind::Failed);
        EXPECT_EQ(r().state.message, row.message);
        EXPECT_EQ(surface_.text, "");
    }
    type("s");
    EXPECT_EQ(r().state.kind, Kind::Typing);
    EXPECT_FALSE(r().state.message.has_value());
}

// The result arrives when no controller is left to take it. The store must then be closed without
// opening a session, and the unlock key is forgotten only if no other session is open.
TEST_F(LockedControllerTest, ResultAfterTheViewWentIsClosedAndTheKeyForgotten) {
    struct Row {
        const char* name;
        bool session_open;
        int forgotten;
    };
    for (const Row& row : {Row{"no session", false, 1}, Row{"session opened elsewhere", true, 0}}) {
        SCOPED_TRACE(row.name);
        // The previous row ended with the controller destroyed, and the fakes still hold that
        // row's values.
        make_controller();
        unlocker_.forgotten = 0;
        session_.open_now = row.session_open;
        type("secret");
        c().on_password_entered();
        auto deliver = std::move(unlocker_.password_deliveries.back());
        controller_.reset();
        auto store = unlocked_store();
        // Clears the path, which the next row's store uses again.
        std::filesystem::remove(dir_ / "vault.sqlite");
        {
            // Lives just around the delivery, so it sees the blocks released there. The count must
            // be above zero, or all_zeroed() would hold without proving anything.
            vault::testing::ReleasedBlocks blocks;
            deliver(std::move(store));
            EXPECT_GT(blocks.count(), 0u) << "the store's keys were released";
            EXPECT_TRUE(blocks.all_zeroed());
        }
        EXPECT_TRUE(session_.methods.empty());
        EXPECT_EQ(unlocker_.forgotten, row.forgotten);
    }
}

// Two separate events must hide the password again: the input becoming empty and the window
// becoming inactive.
TEST_F(LockedControllerTest, RevealFollowsTheTextAndTheActivation) {
    type("secret");
    c().toggle_reveal();
    EXPECT_TRUE(r().revealed);
    EXPECT_FALSE(surface_.masked);
    EXPECT_EQ(surface_.focused, 1) << "the focus goes back to the input";
    type("");
    EXPECT_FALSE(r().revealed) << "an emptied input hides again";
    EXPECT_TRUE(surface_.masked);

    type("secret");
    c().toggle_reveal();
    c().on_command_window_active(false);
    EXPECT_FALSE(r().revealed);
    EXPECT_TRUE(surface_.masked);
}

TEST_F(LockedControllerTest, AutomaticQuickUnlockWaitsThenAsks) {
    // The controller from the fixture's constructor was built with the quick unlock not allowed,
    // so a new one is needed.
    unlocker_.allowed = true;
    make_controller();
    EXPECT_TRUE(r().hello_offered);
    c().offer_hello_prompt();
    EXPECT_TRUE(c().keeps_window_open()) << "the wait keeps the window";
    // 399 ms and 1 ms straddle the end of the 400 ms wait: no prompt before it, exactly one at it.
    scheduler_.advance(399ms);
    EXPECT_TRUE(unlocker_.prompts.empty());
    scheduler_.advance(1ms);
    EXPECT_EQ(unlocker_.prompts, std::vector<std::string>{"unlock Vorlamen"});
    EXPECT_EQ(r().hello_state, HelloState::Asking);
    EXPECT_TRUE(c().keeps_window_open());
    type("typed meanwhile");
    c().on_password_entered();
    EXPECT_TRUE(unlocker_.passwords.empty()) << "Enter is ignored while asking";

    session_.on_open = [this] { controller_.reset(); };
    unlocker_.quick_deliveries.at(0)(unlocked_store());
    EXPECT_EQ(session_.methods, std::vector<UnlockMethod>{UnlockMethod::QuickUnlock});
}

TEST_F(LockedControllerTest, AutomaticRequestStandsAsideForAnotherProgram) {
    unlocker_.allowed = true;
    make_controller();
    c().offer_hello_prompt();
    // The focus moves after the wait has begun, so the test passes only if the controller looks at
    // it when the wait ends.
    surface_.focus = FocusWindow::Other;
    scheduler_.advance(400ms);
    EXPECT_TRUE(unlocker_.prompts.empty());
    EXPECT_FALSE(c().keeps_window_open());

    c().on_command_window_active(false);
    surface_.focus = FocusWindow::Ours;
    // Becoming active starts the offer again without a call to offer_hello_prompt, and the full
    // 400 ms apply once more.
    c().on_command_window_active(true);
    scheduler_.advance(400ms);
    EXPECT_EQ(unlocker_.prompts.size(), 1u) << "again after the window was inactive once";
}

// With no quick unlock allowed the offer counts as made at once, with no wait. Becoming inactive
// takes the mark back, so the next activation can offer again.
TEST_F(LockedControllerTest, NothingOfferedMeansAskedUntilInactive) {
    c().offer_hello_prompt();
    EXPECT_EQ(r().hello_state, HelloState::Asked);
    scheduler_.advance(1s);
    EXPECT_TRUE(unlocker_.prompts.empty());
    c().on_command_window_active(false);
    EXPECT_EQ(r().hello_state, HelloState::NotAsked);
}

TEST_F(LockedControllerTest, FailedQuickUnlockKeepsOrHidesTheButtonAndComesBack) {
    struct Row {
        const char* name;
        std::uint8_t code;
        bool offered_after;
    };
    for (const Row& row : {Row{"turned down keeps the button", 0, true},
                           Row{"other codes recompute it", 3, false}}) {
        SCOPED_TRACE(row.name);
        unlocker_.allowed = true;
        make_controller();
        c().request_hello_unlock();
        // Withdrawn while the request runs, to tell the two rows apart: code 0 keeps the button
        // although a new look would remove it, while code 3 takes the new look and loses it.
        unlocker_.allowed = false;
        surface_.active = false;
        // Baselines, because the counters carry over from the first row.
        const int focused = surface_.focused;
        const int forward = surface_.brought_forward;
        unlocker_.quick_deliveries.back()(std::unexpected(QuickUnlockFailure{row.code}));
        EXPECT_EQ(r().hello_state, HelloState::Asked);
        EXPECT_EQ(r().hello_offered, row.offered_after);
        // The input gets the focus at once, and a second time when the window is brought forward
        // after 250 ms.
        EXPECT_EQ(surface_.focused, focused + 1);
        scheduler_.advance(249ms);
        EXPECT_EQ(surface_.brought_forward, forward);
        scheduler_.advance(1ms);
        EXPECT_EQ(surface_.brought_forward, forward + 1);
        EXPECT_EQ(surface_.focused, focused + 2);
    }
}

TEST_F(LockedControllerTest, QuickUnlockClearsAFailureAndWaitsForACheck) {
    type("secret");
    c().on_password_entered();
    c().request_hello_unlock();
    EXPECT_TRUE(unlocker_.prompts.empty()) << "not while a check runs";
    unlocker_.password_deliveries.at(0)(std::unexpected(Error::Internal{}));
    c().request_hello_unlock();
    EXPECT_EQ(r().state.kind, Kind::Typing) << "the failure is forgotten";
    c().request_hello_unlock();
    // The two requests made after the failure come to a single prompt.
    EXPECT_EQ(unlocker_.prompts.size(), 1u);
}

TEST_F(LockedControllerTest, HelpOpensAndClosesWithItsTimings) {
    c().toggle_help();
    EXPECT_EQ(r().help_state, HelpState::Opening);
    // Opening grows the window to a height of 239 within 180 ms; closing brings it back to 72.
    EXPECT_EQ(surface_.resizes, (std::vector<Resize>{{560, 239, 180ms}}));
    scheduler_.advance(179ms);
    EXPECT_EQ(r().help_state, HelpState::Opening);
    scheduler_.advance(1ms);
    EXPECT_EQ(r().help_state, HelpState::Open);

    c().close_help();
    EXPECT_EQ(r().help_state, HelpState::Closing);
    // Closing has two stages: 80 ms of fading with the size unchanged, then 150 ms of shrinking,
    // so Closed is reached 230 ms after close_help.
    scheduler_.advance(79ms);
    EXPECT_EQ(surface_.resizes.size(), 1u) << "the panel fades before the window shrinks";
    scheduler_.advance(1ms);
    EXPECT_EQ(surface_.resizes.back(), (Resize{560, 72, 150ms}));
    scheduler_.advance(150ms);
    EXPECT_EQ(r().help_state, HelpState::Closed);
    EXPECT_EQ(surface_.focused, 2) << "the input has the focus after each change";
}

TEST_F(LockedControllerTest, TwoQuickClicksNeverShowThePanel) {
    std::vector<HelpState> seen;
    c().toggle_help();
    scheduler_.advance(100ms);
    // 100 ms into the 180 ms opening, the second click goes straight to Closed, with no Closing
    // stage.
    c().toggle_help();
    EXPECT_EQ(r().help_state, HelpState::Closed);
    // Samples 400 ms in steps of 10. The opening had 80 ms left, so a timer that was not cancelled
    // would show up as Open.
    for (int i = 0; i < 40; ++i) {
        scheduler_.advance(10ms);
        seen.push_back(r().help_state);
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), HelpState::Open), 0);
    EXPECT_EQ(surface_.resizes.back(), (Resize{560, 72, 150ms}));
}

TEST_F(LockedControllerTest, ReopeningDuringACloseEndsOpenAtFullHeight) {
    // 40 ms falls in the fade, before the window shrinks; 120 ms falls in the shrinking, which
    // runs from 80 to 230 ms. The second case needs a new resize to get back to 239.
    for (const auto into_close : {40ms, 120ms}) {
        SCOPED_TRACE(into_close.count());
        make_controller();
        surface_.resizes.clear();
        c().toggle_help();
        scheduler_.advance(180ms);
        c().close_help();
        scheduler_.advance(into_close);
        c().toggle_help();
        EXPECT_EQ(r().help_state, HelpState::Open);
        // Long enough for what was left of the close to run out; a leftover timer would end in
        // Closed.
        scheduler_.advance(1s);
        EXPECT_EQ(r().help_state, HelpState::Open);
        EXPECT_EQ(surface_.resizes.back(), (Resize{560, 239, 180ms}));
    }
}

// The return value says whether Escape was used up by the panel. An opening panel closes at once,
// an open one passes through Closing, and in Closed and Closing the key is declined.
TEST_F(LockedControllerTest, EscapeClosesOnlyAnOpeningOrOpenPanel) {
    EXPECT_FALSE(c().on_close_help()) << "Closed declines";
    c().toggle_help();
    EXPECT_TRUE(c().on_close_help()) << "Opening closes";
    EXPECT_EQ(r().help_state, HelpState::Closed);
    c().toggle_help();
    scheduler_.advance(180ms);
    EXPECT_TRUE(c().on_close_help());
    EXPECT_EQ(r().help_state, HelpState::Closing);
    EXPECT_FALSE(c().on_close_help()) << "Closing declines";
}

TEST_F(LockedControllerTest, RecoverCallsItsHookOnce) {
    c().open_recovery();
    // Counted by the callback that make_controller passes in.
    EXPECT_EQ(recoveries_, 1);
}

}  // namespace
}  // namespace vorlamen::locked
