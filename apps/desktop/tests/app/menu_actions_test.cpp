/*
 * Checks what the application's menu actions do to the command window, the vault and the update
 * prompt. Actions are dispatched through the context's keys to the installed handlers, and
 * recording hooks stand in for the windows and the updater. Most actions depend on whether the
 * vault is open, and the fixture starts locked until a test calls unlock(). Delayed work runs on
 * the fake scheduler, so a test moves time forward itself.
 */
#include "app/menu_actions.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>

#include <chrono>
#include <string>
#include <vector>

#include "app/shell.h"
#include "base/actions/actions.h"
#include "base/globals/standard_frame.h"
#include "base/globals/window_globals.h"
#include "base/update_phase.h"
#include "shared/forward/forward.h"
#include "shell_fixture.h"
#include "window/ordered_out.h"

namespace vorlamen::shell {
namespace {

using namespace std::chrono_literals;

class MenuActionsTest : public testing::ShellTest {
  protected:
    MenuActionsTest() {
        command_.resize(560, 72);
        // A plain widget plays the command window. It has to be both noted as an application
        // window and set as the command window's handle, so that the actions find it.
        note_app_window(&command_);
        set_command_window_handle(context_, &command_);
        set_open_first_window(context_, [this](framework::AppContext&) { first_windows_ += 1; });
    }

    // Hooks that record which opener ran, with the window handed over.
    void record_openers() {
        // Until this is called no opener exists, and a test can use that to see how an action
        // behaves without one.
        ShellHooks hooks;
        hooks.open_settings_window = [this](framework::AppContext&, QWidget* window) {
            opened_.push_back({"settings", window});
        };
        hooks.open_settings_page = [this](framework::AppContext&, QWidget* window,
                                          std::string_view page) {
            opened_.push_back({"settings:" + std::string(page), window});
        };
        hooks.open_import_window = [this](framework::AppContext&, QWidget* window) {
            opened_.push_back({"import", window});
        };
        hooks.open_export_window = [this](framework::AppContext&, QWidget* window) {
            opened_.push_back({"export", window});
        };
        hooks.check_for_updates = [this](framework::AppContext&) { checks_ += 1; };
        // The flag handed over is kept, not just counted, so a test can check both how often a
        // restart was asked for and with which value.
        hooks.restart_into_update = [this](framework::AppContext&, bool hidden) {
            restarts_.push_back(hidden);
        };
        context_.globals().set(std::move(hooks));
    }

    void dispatch(const framework::Action& action) { context_.keys().dispatch(action, nullptr); }

    [[nodiscard]] QMessageBox* prompt() const {
        // Only direct children are searched, so a prompt is found only when it was opened on the
        // command window itself. Null when there is none.
        return command_.findChild<QMessageBox*>(QString(), Qt::FindDirectChildrenOnly);
    }

    // The prompt's message and button texts.
    [[nodiscard]] std::vector<std::string> prompt_texts() const {
        // The message comes first and the buttons follow in the box's own order. Without a prompt
        // the list is empty.
        std::vector<std::string> texts;
        if (QMessageBox* box = prompt()) {
            texts.push_back(box->text().toStdString());
            for (QAbstractButton* button : box->buttons()) {
                texts.push_back(button->text().toStdString());
            }
        }
        return texts;
    }

    struct Opened {
        std::string what;
        QWidget* window;
        // Lets whole lists of openings be compared at once, including their order and the window
        // passed along.
        bool operator==(const Opened&) const = default;
    };

    QWidget command_;
    int first_windows_ = 0;
    std::vector<Opened> opened_;
    int checks_ = 0;
    std::vector<bool> restarts_;
};

TEST_F(MenuActionsTest, LockedTheWindowActionsOnlyBringTheLockScreenForward) {
    record_openers();
    install_app_action_handlers(context_);
    // The loop below keeps pointers to these actions, so they are named objects that live until
    // the end of the test.
    const About about;
    const OpenSettings settings;
    const Import import_;
    const Export export_;
    for (const framework::Action* action :
         std::initializer_list<const framework::Action*>{&about, &settings, &import_, &export_}) {
        SCOPED_TRACE(std::string(action->name()));
        // Hidden before each action, so that being visible afterwards is the work of that action
        // and not of the one before.
        command_.hide();
        const std::uint64_t before = show_generation(context_.globals());
        dispatch(*action);
        EXPECT_TRUE(command_.isVisible());
        // One action brings the window forward exactly once. A second show would raise the
        // generation by 2.
        EXPECT_EQ(show_generation(context_.globals()), before + 1);
    }
    EXPECT_TRUE(opened_.empty());
    // Being hidden with hide() does not put the window among the ordered-out ones.
    EXPECT_FALSE(window::ordered_out_contains(command_, context_));
}

TEST_F(MenuActionsTest, UnlockedTheWindowActionsOpenBesideTheCommandWindow) {
    install_app_action_handlers(context_);
    unlock();
    command_.show();
    dispatch(About{});
    EXPECT_TRUE(command_.isVisible()) << "no opener: nothing moves";
    EXPECT_FALSE(window::ordered_out_contains(command_, context_));

    // From here on the same action has an opener, so the command window makes room for the opened
    // one and is noted as ordered out.
    record_openers();
    dispatch(About{});
    EXPECT_FALSE(command_.isVisible());
    EXPECT_TRUE(window::ordered_out_contains(command_, context_));
    dispatch(OpenSettings{});
    dispatch(Import{});
    dispatch(Export{});
    // Unlocked, this opens the about page as well as starting the check, which explains the second
    // "settings:about" at the end of the list.
    dispatch(CheckForUpdates{});
    EXPECT_EQ(opened_, (std::vector<Opened>{{"settings:about", &command_},
                                            {"settings", &command_},
                                            {"import", &command_},
                                            {"export", &command_},
                                            {"settings:about", &command_}}));
    EXPECT_EQ(checks_, 1);
    EXPECT_EQ(prompt(), nullptr) << "unlocked, the about page shows the update state";

    show_app(context_);
    EXPECT_TRUE(command_.isVisible());
    // Showing the application also has to take the window off the ordered-out list, or it would
    // count as put away while visible.
    EXPECT_FALSE(window::ordered_out_contains(command_, context_));
}

TEST_F(MenuActionsTest, LockLocksOnlyAnOpenVaultAndShowsTheApplication) {
    install_app_action_handlers(context_);
    dispatch(LockVault{});
    EXPECT_FALSE(command_.isVisible()) << "locked: nothing";
    unlock();
    dispatch(LockVault{});
    // The session stays in the globals after locking; only its vault pointer becomes null.
    EXPECT_EQ(context_.globals().find<Session>()->vault, nullptr);
    EXPECT_TRUE(command_.isVisible());
}

TEST_F(MenuActionsTest, CloseWindowHidesForTheCommandWindowAndClosesAnother) {
    install_app_action_handlers(context_);
    command_.show();
    // The action works on the active window, so the test waits until the window system has really
    // made it active. Otherwise the action could reach another window or none.
    QApplication::setActiveWindow(&command_);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&command_));
    dispatch(CloseWindow{});
    scheduler_.advance(0ms);  // the hide runs once the caller's update has run
    EXPECT_FALSE(command_.isVisible());

    QWidget auth;
    auth.resize(848, 672);
    note_app_window(&auth);
    auth.show();
    QApplication::setActiveWindow(&auth);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&auth));
    // A window other than the command window closes within the dispatch, so the scheduler is not
    // moved on here.
    dispatch(CloseWindow{});
    EXPECT_FALSE(auth.isVisible());

    // The widget lives on the stack and was not set to be deleted on close, so it can be shown
    // again for the next action.
    auth.show();
    QApplication::setActiveWindow(&auth);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&auth));
    dispatch(Minimize{});
    EXPECT_TRUE(auth.isMinimized());
}

TEST_F(MenuActionsTest, LockedCheckForUpdatesShowsTheSettledPhase) {
    struct Case {
        const char* name;
        Updates updates;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {"unsupported",
         {UpdatePhase::Unsupported, {}},
         {"Development builds don't update themselves.", "Close"}},
        {"ready",
         {UpdatePhase::Ready, "1.2.3"},
         {"Version 1.2.3 is installed and starts when Vorlamen restarts.", "Restart now", "Close"}},
        {"failed",
         {UpdatePhase::Failed, {}},
         {"Couldn't update. Vorlamen will try again later.", "Close"}},
    };
    // The hooks are needed for the count of checks below. They only count, so the phase set for
    // each case stays as it is.
    record_openers();
    install_app_action_handlers(context_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        context_.globals().set(c.updates);
        dispatch(CheckForUpdates{});
        EXPECT_TRUE(command_.isVisible());
        // Only the ready phase offers a restart, and its version number appears in the message.
        EXPECT_EQ(prompt_texts(), c.texts);
        // Removes the prompt by hand, so that the next case cannot find this one in place of its
        // own.
        delete prompt();
    }
    // One check for each case: the updater is asked even when the phase is already settled.
    EXPECT_EQ(checks_, 3);
    // While locked the result is told in a prompt and the about page stays closed.
    EXPECT_TRUE(opened_.empty());
}

TEST_F(MenuActionsTest, TheStatusWaitsWhileACheckRuns) {
    install_app_action_handlers(context_);
    // With the check still running there is no result to tell, so the prompt must wait until the
    // phase changes.
    context_.globals().set(Updates{UpdatePhase::Checking, {}});
    dispatch(CheckForUpdates{});
    scheduler_.advance(1s);
    EXPECT_EQ(prompt(), nullptr);

    context_.globals().set(Updates{UpdatePhase::UpToDate, {}});
    // The change is noticed within 250 ms of scheduler time, without another action.
    scheduler_.advance(250ms);
    EXPECT_EQ(prompt_texts(), (std::vector<std::string>{"This is the latest version.", "Close"}));
    delete prompt();
    // A further second passes with the phase still settled, which would bring up another prompt if
    // the waiting had not ended.
    scheduler_.advance(1s);
    settle();
    EXPECT_EQ(prompt(), nullptr) << "shown once";
}

TEST_F(MenuActionsTest, RestartNowRunsOnlyWhileStillReady) {
    record_openers();
    install_app_action_handlers(context_);
    for (const bool still_ready : {true, false}) {
        SCOPED_TRACE(still_ready ? "still ready" : "no longer ready");
        context_.globals().set(Updates{UpdatePhase::Ready, "1.2.3"});
        dispatch(CheckForUpdates{});
        QMessageBox* box = prompt();
        ASSERT_NE(box, nullptr);
        if (!still_ready) {
            // The phase changes while the prompt is open, so the button is pressed for an update
            // that is no longer ready.
            context_.globals().set(Updates{UpdatePhase::Failed, {}});
        }
        // The first button is "Restart now", as the ready case of the test above lists it before
        // "Close".
        box->buttons().at(0)->click();
        settle();
    }
    // A list with the single value false, not an empty one: the first round restarted once with
    // hidden off, and the second did not restart at all.
    EXPECT_EQ(restarts_, std::vector<bool>{false});
}

}  // namespace
}  // namespace vorlamen::shell
