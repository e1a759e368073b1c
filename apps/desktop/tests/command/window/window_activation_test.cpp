/*
 * Drives the command window's reaction to gaining and losing the front, against a fake window
 * system and a clock moved by hand. The tests call on_command_window_activation through lose_to
 * and gain, except the focus-out test, which emits Qt's own focusWindowChanged signal. Results are
 * read from the calls the fake recorded for the window, from its visibility and from its record.
 * Hiding happens only when the scheduler next runs, so a loss has to be followed by an advance,
 * even one of 0 ms, before anything is checked.
 */
#include "command/window/window_activation.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "../../design/design_fixture.h"
#include "base/globals/window_globals.h"
#include "command/window/command_window_view.h"
#include "shared/requests/pairing_prompt.h"
#include "tests/command/stand_in_lock.h"
#include "window/ordered_out.h"
#include "window/testing/fake_window_system.h"
#include "window/window_animation.h"

namespace vorlamen::command {
namespace {

using namespace std::chrono_literals;
using testing::StandInLock;

class WindowActivationTest : public design::testing::DesignTest {
  protected:
    void SetUp() override {
        DesignTest::SetUp();
        // Both globals are in place before the window opens, so whatever opening reads finds the
        // fake and an animation setting that answers false.
        context_.globals().set(window::WindowSystemChoice{fake_});
        context_.globals().set(window::AnimationSetting{[] { return false; }});
        view_.reset(CommandWindow::open(context_, nullptr));
        // The counter hangs on this one view. A test that puts another window into view_ has to
        // set it again to count.
        view_->set_refresh_entries([this](CommandWindow&) { ++refreshed_; });
        view_->show();
        other_.show();
        owned_ = new QWidget(view_.get(), Qt::Window);
        owned_->show();
    }
    // Without this, other_ and the other members declared after view_ would be destroyed while the
    // window still stood. Its child owned_ goes with it.
    void TearDown() override { view_.reset(); }

    // A null front stands for another program. A widget that was never shown has no window handle
    // and would read the same way, so show it before passing it.
    void lose_to(QWidget* front) {
        on_command_window_activation(*view_, context_, false,
                                     front != nullptr ? front->windowHandle() : nullptr);
        scheduler_.advance(0ms);  // the application hides once the caller has returned
    }
    void gain() { on_command_window_activation(*view_, context_, true, view_->windowHandle()); }
    const window::testing::FakeWindowSystem::Calls& calls() { return fake_->calls(view_.get()); }

    std::shared_ptr<window::testing::FakeWindowSystem> fake_ =
        std::make_shared<window::testing::FakeWindowSystem>();
    std::unique_ptr<CommandWindowView> view_;
    QWidget other_;
    QWidget* owned_ = nullptr;  // a window the command window owns
    int refreshed_ = 0;
};

TEST_F(WindowActivationTest, TellsItsOwnWindowsFromOthers) {
    EXPECT_EQ(front_window(nullptr, *view_), FrontWindow::None);
    EXPECT_EQ(front_window(view_->windowHandle(), *view_), FrontWindow::Command);
    EXPECT_EQ(front_window(owned_->windowHandle(), *view_), FrontWindow::Command);
    EXPECT_EQ(front_window(other_.windowHandle(), *view_), FrontWindow::OtherOfOurs);
}

TEST_F(WindowActivationTest, AnotherOfOurWindowsTakesItBelowItself) {
    // Copied, because calls() returns a reference into the fake, whose lists grow as the window
    // acts.
    const std::vector<bool> kept_before = calls().kept_above;
    const std::size_t placed_before = calls().placed_below.size();
    lose_to(&other_);
    EXPECT_TRUE(view_->isVisible());
    // The expected list is the whole history, not just its last value, so the later comparisons
    // also prove that no further call was made.
    std::vector<bool> kept = kept_before;
    kept.push_back(false);
    EXPECT_EQ(calls().kept_above, kept) << "it sinks before it restacks";
    ASSERT_EQ(calls().placed_below.size(), placed_before + 1);
    EXPECT_EQ(calls().placed_below.back(), &other_);
    EXPECT_FALSE(view_->record().hidden_at.has_value()) << "not left for another program";

    lose_to(owned_);
    EXPECT_EQ(calls().placed_below.size(), placed_before + 1) << "a window of its own: nothing";
    EXPECT_EQ(calls().kept_above, kept);
    EXPECT_TRUE(view_->isVisible());

    // A menu of ours, as the tray's: the window manager does not stack it, so nothing is asked
    // of the manager, and the window stays shown and above.
    QWidget menu(nullptr, Qt::Popup);
    menu.show();
    lose_to(&menu);
    menu.close();
    EXPECT_EQ(calls().placed_below.size(), placed_before + 1) << "nothing beneath a menu";
    EXPECT_EQ(calls().kept_above, kept);
    EXPECT_TRUE(view_->isVisible());

    gain();
    kept.push_back(true);
    EXPECT_EQ(calls().kept_above, kept) << "above again";
}

TEST_F(WindowActivationTest, AnotherProgramHidesItUnlessSomethingHoldsIt) {
    struct Case {
        const char* name;
        bool pinned;
        std::optional<bool> lock_keeps_open;  // none: unlocked
        bool pairing;
        bool hides;
    };
    const Case cases[] = {
        {"unlocked", false, std::nullopt, false, true},
        {"pinned", true, std::nullopt, false, false},
        {"locked", false, false, false, true},
        {"locked, quick unlock asking or about to", false, true, false, false},
        {"pairing request waiting", false, std::nullopt, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The new window is opened before reset deletes the old one, and owned_ dies with the old
        // one, so this test must not touch owned_.
        view_.reset(CommandWindow::open(context_, nullptr));
        view_->show();
        set_pinned(context_, c.pinned);
        set_shown_pairing_prompt(
            context_,
            c.pairing ? std::optional(PairingPrompt{"Firefox", "123456", 1}) : std::nullopt);
        // Three states: none installs no lock view, false one that lets the window hide, true one
        // that holds it open.
        if (c.lock_keeps_open) {
            view_->set_lock_view(std::make_unique<StandInLock>(*c.lock_keeps_open));
        }
        // The clock never gets to 10 s here, so this task can end only by being dropped, which has
        // to happen exactly when the window hides.
        view_->record().pending_task = scheduler_.after(10s, view_.get(), [] {});
        const auto left_at = scheduler_.now();
        lose_to(nullptr);
        EXPECT_EQ(view_->isVisible(), !c.hides);
        EXPECT_EQ(view_->record().pending_task.active(), !c.hides);
        EXPECT_EQ(view_->record().hidden_at, left_at) << "left, hidden or not";
        EXPECT_TRUE(calls().placed_below.empty());
    }
}

// On X11 Qt tells of the focus leaving a window that hid only once that focus-out has settled.
// The application may be brought forward again by then, a prompt of the window's own opening
// with it; the late report must not hide them, while a later loss to another program still does.
TEST_F(WindowActivationTest, AFocusOutSettlingAfterItIsShownAgainLeavesItShown) {
    const auto focus_to = [this](QWidget* window) {
        Q_EMIT qGuiApp->focusWindowChanged(window != nullptr ? window->windowHandle() : nullptr);
        scheduler_.advance(0ms);  // the application hides once the caller has returned
    };
    // The order is the point: focus in, hide, show, and only then the report of the loss. The null
    // arrives at a visible window that has not had the focus since it was shown again.
    focus_to(view_.get());
    window::order_out_window(*view_, context_);
    view_->show();
    focus_to(nullptr);
    EXPECT_TRUE(view_->isVisible()) << "shown again before the focus-out came";
    EXPECT_TRUE(owned_->isVisible()) << "its prompt stays for its answer";
    EXPECT_FALSE(view_->record().hidden_at.has_value());

    // Once the focus has come back to the window, the next null is a real loss and hides it.
    focus_to(owned_);
    focus_to(view_.get());
    focus_to(nullptr);
    EXPECT_FALSE(view_->isVisible()) << "another program took the focus";

    // Hidden and still hidden when the focus-out comes: it counts as leaving.
    view_->show();
    focus_to(view_.get());
    const auto hid_at = scheduler_.now();
    window::order_out_window(*view_, context_);
    focus_to(nullptr);
    EXPECT_EQ(view_->record().hidden_at, hid_at);
}

TEST_F(WindowActivationTest, GainingItKeepsItAboveAndRebuildsAnEmptySearch) {
    const std::size_t kept_before = calls().kept_above.size();
    const int refreshed_before = refreshed_;
    // An open menu marks whether the gain reset the window. It is set again before the second
    // gain, where a pairing prompt must leave it open.
    view_->record().open_menu = CommandMenuKind::App;
    gain();
    ASSERT_EQ(calls().kept_above.size(), kept_before + 1);
    EXPECT_TRUE(calls().kept_above.back());
    EXPECT_EQ(refreshed_, refreshed_before + 1);
    EXPECT_FALSE(view_->record().open_menu.has_value());
    EXPECT_EQ(view_->focusWidget(), view_->search_field());

    view_->search_field()->setText(QStringLiteral("bank"));
    set_shown_pairing_prompt(context_, PairingPrompt{"Firefox", "123456", 1});
    view_->record().open_menu = CommandMenuKind::App;
    gain();
    EXPECT_EQ(refreshed_, refreshed_before + 1) << "a search keeps its list";
    EXPECT_TRUE(view_->record().open_menu.has_value()) << "the pairing prompt keeps the window";

    set_pinned(context_, true);
    gain();
    // Three gains but two calls: the pinned one adds none.
    EXPECT_EQ(calls().kept_above.size(), kept_before + 2) << "pinned: an ordinary window";
}

TEST_F(WindowActivationTest, GainingItComesBackFromOutOfViewAndAfterAnAbsence) {
    window::order_out_window(*view_, context_);
    view_->show();
    view_->search_field()->setText(QStringLiteral("bank"));
    // The absence is counted from hidden_at, set by hand here, and 90 s is long enough for the
    // gain to clear the search.
    view_->record().hidden_at = scheduler_.now();
    scheduler_.advance(90s);
    gain();
    EXPECT_FALSE(window::ordered_out_contains(*view_, context_));
    EXPECT_TRUE(view_->search_field()->text().isEmpty()) << "started afresh";
}

}  // namespace
}  // namespace vorlamen::command
