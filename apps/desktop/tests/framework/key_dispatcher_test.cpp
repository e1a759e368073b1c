/*
 * Sends real Qt key and mouse events to a small widget tree and logs which handlers were asked. A
 * press is resolved to one action through the deepest matching binding; that action then travels
 * from the target widget outwards and ends at the app-wide handlers. Handled ends the press, while
 * Declined passes it on and at last lets the widget have the key. Keystroke observers watch
 * without taking anything, and interceptors are asked before the bindings.
 */
#include "framework/key_dispatcher.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "framework/app_context.h"
#include "test_actions.h"

namespace vorlamen::framework {
namespace {

using namespace test_actions;

// A window "Outer" holding a view "Inner" that holds a text input; "enter" is bound in "Inner"
// and in "Outer", "ctrl-o" only in "Outer", "ctrl-q" everywhere.
class KeyDispatcherTest : public ::testing::Test {
  protected:
    KeyDispatcherTest() {
        std::vector<BindingRow> rows;
        rows.push_back({"enter", "Inner", std::make_unique<Open>()});
        rows.push_back({"enter", "Outer", std::make_unique<Close>()});
        rows.push_back({"ctrl-o", "Outer", std::make_unique<Move>(1)});
        rows.push_back({"ctrl-q", "", std::make_unique<Move>(2)});
        // Uses EXPECT because the ASSERT macros return from the function on failure, which a
        // constructor does not allow.
        EXPECT_TRUE(context_.keymap().install(rows));

        set_key_context(&window_, "Outer");
        set_key_context(inner_, "Inner");
        auto* layout = new QVBoxLayout(inner_);
        // The layout belongs to inner_, so this makes input_ a child of inner_. The chain of
        // parents from the input outwards depends on it.
        layout->addWidget(input_);
    }

    // Logs who was asked and hands back the given answer, so each test decides on the spot whether
    // the action travels on.
    Handling record(std::string who, Handling answer) {
        calls_.push_back(std::move(who));
        return answer;
    }

    // Declared before the widgets, so it exists before them and is destroyed after them.
    AppContext context_{*Application::instance()};
    QWidget window_;
    QWidget* inner_ = new QWidget(&window_);
    QLineEdit* input_ = new QLineEdit;
    std::vector<std::string> calls_;
};

TEST_F(KeyDispatcherTest, DeclinedActionGoesOutwardsThenAppWideThenToTheWidget) {
    auto& keys = context_.keys();
    keys.on_action<Open>(input_, [&](const Open&) { return record("input", Handling::Declined); });
    keys.on_action<Open>(inner_, [&](const Open&) { return record("inner", Handling::Declined); });
    // This would be logged if the shallower "Outer" binding of "enter" were tried after the first
    // one was declined. The log below has no "close".
    keys.on_action<Close>(&window_,
                          [&](const Close&) { return record("close", Handling::Handled); });
    keys.on_action<Open>(&window_,
                         [&](const Open&) { return record("window", Handling::Declined); });
    auto app =
        keys.on_app_action<Open>([&](const Open&) { return record("app", Handling::Declined); });
    QSignalSpy entered(input_, &QLineEdit::returnPressed);

    QTest::keyClick(input_, Qt::Key_Return);

    // The deepest binding ("Inner") was declined everywhere: no shallower one is tried, and the
    // press reaches the input as if unbound.
    EXPECT_EQ(calls_, (std::vector<std::string>{"input", "inner", "window", "app"}));
    EXPECT_EQ(entered.count(), 1);
}

TEST_F(KeyDispatcherTest, TheFirstHandlerThatTakesTheActionEndsThePress) {
    auto& keys = context_.keys();
    keys.on_action<Open>(inner_, [&](const Open&) { return record("inner", Handling::Handled); });
    auto app =
        keys.on_app_action<Open>([&](const Open&) { return record("app", Handling::Handled); });
    // A line edit emits returnPressed when Return reaches it, so a count of zero shows that the
    // press was taken before the widget saw it.
    QSignalSpy entered(input_, &QLineEdit::returnPressed);

    QTest::keyClick(input_, Qt::Key_Return);

    EXPECT_EQ(calls_, (std::vector<std::string>{"inner"}));
    EXPECT_EQ(entered.count(), 0);
}

TEST_F(KeyDispatcherTest, KeystrokeObserversSeeEachPressOnceAndNeverTakeIt) {
    auto& keys = context_.keys();
    std::vector<int> seen;
    auto observer =
        keys.add_keystroke_observer([&](const QKeyEvent& event) { seen.push_back(event.key()); });
    keys.on_action<Move>(&window_, [&](const Move&) { return record("move", Handling::Handled); });

    // The letter is unbound and becomes text, ctrl-o resolves to Move(1) and is taken by the
    // window, and Shift alone resolves to nothing. The observer is told of all of them.
    QTest::keyClick(input_, Qt::Key_X);
    QTest::keyClick(input_, Qt::Key_O, Qt::ControlModifier);
    QTest::keyClick(input_, Qt::Key_Shift);

    // QTest presses a modifier's own key before the key it modifies.
    EXPECT_EQ(seen, (std::vector<int>{Qt::Key_X, Qt::Key_Control, Qt::Key_O, Qt::Key_Shift}));
    EXPECT_EQ(input_->text(), "x");
    EXPECT_EQ(calls_, (std::vector<std::string>{"move"}));
}

TEST_F(KeyDispatcherTest, AWindowInterceptorMayStopAKeyBeforeTheBindings) {
    auto& keys = context_.keys();
    QWidget other_window;
    std::vector<std::string> interceptors;
    auto stopping = keys.add_key_interceptor(&window_, [&](const QKeyEvent& event) {
        interceptors.push_back("window");
        return event.key() == Qt::Key_Return;
    });
    // This interceptor would stop every key, but it is registered for a different window and so is
    // never asked about presses in window_.
    auto elsewhere = keys.add_key_interceptor(&other_window, [&](const QKeyEvent&) {
        interceptors.push_back("other window");
        return true;
    });
    int observed = 0;
    auto observer = keys.add_keystroke_observer([&](const QKeyEvent&) { ++observed; });
    keys.on_action<Open>(inner_, [&](const Open&) { return record("inner", Handling::Handled); });

    QTest::keyClick(input_, Qt::Key_Return);
    QTest::keyClick(input_, Qt::Key_Y);

    EXPECT_EQ(interceptors, (std::vector<std::string>{"window", "window"}));
    EXPECT_TRUE(calls_.empty());
    // The stopped Return counts too: observers are told of a press whatever an interceptor
    // answers.
    EXPECT_EQ(observed, 2);
    EXPECT_EQ(input_->text(), "y");
}

TEST_F(KeyDispatcherTest, APopupContinuesIntoItsOpenerAndADialogDoesNot) {
    auto& keys = context_.keys();
    keys.on_action<Move>(&window_,
                         [&](const Move&) { return record("opener", Handling::Handled); });
    // Popup and dialog are both windows of their own with window_ as parent and differ only in the
    // window type, which decides whether the chain goes on into the parent.
    QWidget* popup = new QWidget(&window_, Qt::Popup);
    QLineEdit* in_popup = new QLineEdit(popup);
    QWidget* dialog = new QWidget(&window_, Qt::Dialog);
    QLineEdit* in_dialog = new QLineEdit(dialog);

    // "ctrl-o" is bound only in "Outer", a context set on neither the popup nor the dialog. From
    // the popup the chain reaches window_ and the binding matches; from the dialog it does not, so
    // only one call is logged.
    QTest::keyClick(in_popup, Qt::Key_O, Qt::ControlModifier);
    QTest::keyClick(in_dialog, Qt::Key_O, Qt::ControlModifier);

    EXPECT_EQ(calls_, (std::vector<std::string>{"opener"}));
    EXPECT_EQ(handler_chain(in_popup).size(), 3u);  // input, popup, the opening window
}

TEST_F(KeyDispatcherTest, DispatchFromAMenuFollowsTheSameChain) {
    auto& keys = context_.keys();
    auto* doomed = new QWidget(&window_);
    // The widget is deleted before any dispatch, so "doomed" must not turn up in the log.
    keys.on_action<Open>(doomed, [&](const Open&) { return record("doomed", Handling::Handled); });
    keys.on_action<Open>(&window_,
                         [&](const Open&) { return record("window", Handling::Declined); });
    auto app =
        keys.on_app_action<Open>([&](const Open&) { return record("app", Handling::Handled); });
    delete doomed;

    // From the input the window is asked and declines, then the app-wide handler takes the action.
    // With a null origin there are no widgets to ask, so only the app-wide handler is called.
    // Together this gives "window", "app", "app".
    EXPECT_TRUE(keys.dispatch(Open(), input_));
    EXPECT_TRUE(keys.dispatch(Open(), nullptr));
    EXPECT_FALSE(keys.dispatch(Close(), input_));  // no handler anywhere: nothing happens
    EXPECT_EQ(calls_, (std::vector<std::string>{"window", "app", "app"}));
}

TEST_F(KeyDispatcherTest, AHandlerMayDeleteTheWidgetThePressWasFor) {
    auto* doomed = new QLineEdit(inner_);
    context_.keys().on_action<Open>(inner_, [&](const Open&) {
        // Deletes the target in the middle of its own dispatch and then declines. A declined press
        // would normally go on to the target, so the dispatcher has to notice that the widget is
        // gone.
        delete doomed;
        return record("deleted", Handling::Declined);
    });
    QTest::keyClick(doomed, Qt::Key_Return);
    EXPECT_EQ(calls_, (std::vector<std::string>{"deleted"}));
}

TEST_F(KeyDispatcherTest, MousePressObserversSeeEachPressOnce) {
    int presses = 0;
    auto observer =
        context_.keys().add_mouse_press_observer([&](const QMouseEvent&) { ++presses; });
    window_.show();
    // A click is a press followed by a release, and only the press is counted.
    QTest::mouseClick(input_, Qt::LeftButton);
    EXPECT_EQ(presses, 1);
}

}  // namespace
}  // namespace vorlamen::framework
