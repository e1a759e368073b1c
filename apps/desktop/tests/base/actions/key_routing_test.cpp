// Key presses routed through the real keymap, offscreen, from the focus window as the platform
// delivers them (a null widget to QTest).

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <string>
#include <vector>

#include "key_windows.h"

namespace vorlamen {
namespace {

using framework::Handling;

// Adds app-wide handlers, real window focus and key presses to the shared fixture. Tests register
// handlers, focus a widget and then compare what press returns; an empty list means that no
// recording handler took the key.
class KeyRoutingTest : public testing::KeyWindowsTest {
  protected:
    template <class A>
    void take_app_wide() {
        // The subscription is kept in the fixture and so lives until the end of the test. As a
        // member of the derived class, app_handlers_ is destroyed before the base's context_.
        app_handlers_.push_back(context_.keys().on_app_action<A>([this](const A& action) {
            taken_.emplace_back(action.name());
            return Handling::Handled;
        }));
    }

    // Shows `widget`'s window, makes it the focus window and focuses `widget`.
    void focus(QWidget* widget) {
        QWidget* top = widget->window();
        top->show();
        top->activateWindow();
        // Activation is asynchronous, so the focus is set only once the window is active. A
        // failing ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(top));
        widget->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), widget);
    }

    // Returns only what this one press caused, since earlier records are cleared first. The list
    // has one entry per handler that ran, so comparing it with a single name also proves that no
    // outer handler ran as well.
    std::vector<std::string> press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        taken_.clear();
        QTest::keyClick(static_cast<QWidget*>(nullptr), key, modifiers);
        return taken_;
    }

    std::vector<framework::Subscription> app_handlers_;
};

TEST_F(KeyRoutingTest, TheDeepestContextTakesEnterAndAChangedContextAppliesToTheNextKey) {
    // The list has no context of its own, so Enter pressed there falls to the window's binding.
    // The details view has its own, which wins over the window's.
    QWidget* command = window("CommandWindow");
    auto* search = child<QLineEdit>(command);
    QWidget* list = child(command);
    QWidget* details = child(command, "ItemDetails");
    take<command_window::Confirm>(command);
    take<item_details::CopySelected>(details);
    take<item_share::PickLevel>(details);
    (void)search;

    focus(details);
    EXPECT_EQ(press(Qt::Key_Return), Taken{"item_details::CopySelected"});
    focus(list);
    EXPECT_EQ(press(Qt::Key_Return), Taken{"command_window::Confirm"});

    // The CopySelected handler stays registered on the view, but enter has no row in ItemShare, so
    // the key now resolves to the window's Confirm.
    framework::set_key_context(details, "ItemShare");
    focus(details);
    EXPECT_EQ(press(Qt::Key_Return), Taken{"command_window::Confirm"});
    EXPECT_EQ(press(Qt::Key_Tab), Taken{"item_share::PickLevel"});
    // Tab was consumed as an action and did not move the focus, as Qt would have done with it.
    EXPECT_EQ(QApplication::focusWidget(), details);
}

TEST_F(KeyRoutingTest, CtrlWClosesByTheWindowsContext) {
    QWidget* settings = window("SettingsWindow");
    QWidget* transfer = window("TransferWindow");
    QWidget* command = window("CommandWindow");
    take<settings_window::CloseWindow>(settings);
    take<transfer_window::CloseWindow>(transfer);
    take_app_wide<CloseWindow>();

    focus(settings);
    EXPECT_EQ(press(Qt::Key_W, Qt::ControlModifier), Taken{"settings_window::CloseWindow"});
    focus(transfer);
    EXPECT_EQ(press(Qt::Key_W, Qt::ControlModifier), Taken{"transfer_window::CloseWindow"});
    // CommandWindow has no ctrl-w row, so the row with the empty context applies and the app-wide
    // handler takes the action.
    focus(command);
    EXPECT_EQ(press(Qt::Key_W, Qt::ControlModifier), Taken{"vorlamen::CloseWindow"});
}

TEST_F(KeyRoutingTest, CtrlGGeneratesInTheGeneratorAndInTheForm) {
    QWidget* command = window("CommandWindow");
    QWidget* generator = child(command, "Generator");
    QWidget* form = child(command, "ItemForm");
    // Registered on the parent so that a key passed on to the outer binding would show up as
    // another entry or a wrong name.
    take<command_window::GeneratePassword>(command);
    take<generator::Another>(generator);
    take<item_form::Generate>(form);

    focus(generator);
    EXPECT_EQ(press(Qt::Key_G, Qt::ControlModifier), Taken{"generator::Another"});
    focus(form);
    EXPECT_EQ(press(Qt::Key_G, Qt::ControlModifier), Taken{"item_form::Generate"});
}

TEST_F(KeyRoutingTest, LockScreenAndFeedbackKeys) {
    QWidget* command = window("CommandWindow");
    QWidget* locked = child(command, "Locked");
    take<locked::CloseHelp>(locked);
    // Escape is bound in CommandWindow as well. This handler would record Dismiss if the lock
    // screen's binding did not win.
    take<command_window::Dismiss>(command);
    QWidget* feedback = window("TransferWindow");
    auto* text = child<QLineEdit>(feedback);
    take<feedback_window::SendFeedback>(feedback);

    focus(locked);
    EXPECT_EQ(press(Qt::Key_Escape), Taken{"locked::CloseHelp"});
    focus(text);
    EXPECT_EQ(press(Qt::Key_Return, Qt::ControlModifier), Taken{"feedback_window::SendFeedback"});
}

TEST_F(KeyRoutingTest, TabMovesThroughTheFormFromAnInputAndFromTheFormItself) {
    QWidget* command = window("CommandWindow");
    QWidget* form = child(command, "ItemForm");
    auto* field = child<QLineEdit>(form);
    // A second input gives Qt's own tab order somewhere to go. The focus staying on the first
    // field then shows that the action replaced the focus change.
    child<QLineEdit>(form);
    take<item_form::NextField>(form);

    focus(field);
    EXPECT_EQ(press(Qt::Key_Tab), Taken{"item_form::NextField"});
    EXPECT_EQ(QApplication::focusWidget(), field);
    focus(form);
    EXPECT_EQ(press(Qt::Key_Tab), Taken{"item_form::NextField"});
    EXPECT_EQ(QApplication::focusWidget(), form);
}

// The command window's own rules, as its handlers will apply them: a jump that needs an empty
// search and a delete that needs the caret at the end decline otherwise.
class SearchDecliningTest : public KeyRoutingTest {
  protected:
    // Registers handlers that may decline. Declining records nothing and lets the key go on to the
    // focused widget, so tests look at both the returned list and the state of the search.
    SearchDecliningTest() {
        command_ = window("CommandWindow");
        search_ = child<QLineEdit>(command_);
        auto& keys = context_.keys();
        keys.on_action<command_window::Jump>(command_, [this](const command_window::Jump& jump) {
            // home carries the condition and ctrl-home does not, so with "abc" in the search only
            // home is declined.
            if (jump.only_empty_search && !search_->text().isEmpty()) {
                return Handling::Declined;
            }
            taken_.push_back("jump to " + std::to_string(jump.target));
            return Handling::Handled;
        });
        keys.on_action<command_window::Delete>(command_, [this](const command_window::Delete& d) {
            // A selection counts as not at the end even when the caret is there, because delete
            // would then remove the selected text. With "abc" and the caret at 1, 1 differs from 3
            // and the action is declined.
            const bool at_end =
                search_->cursorPosition() == search_->text().size() && !search_->hasSelectedText();
            if (d.caret_at_end && !at_end) {
                return Handling::Declined;
            }
            taken_.push_back("delete");
            return Handling::Handled;
        });
    }

    // Owned by windows_ in the base fixture; the search belongs to this window as its child.
    QWidget* command_ = nullptr;
    QLineEdit* search_ = nullptr;
};

TEST_F(SearchDecliningTest, HomeReachesTheSearchWhileItHoldsText) {
    focus(search_);
    search_->setText("abc");
    EXPECT_EQ(press(Qt::Key_Home), Taken{});
    EXPECT_EQ(search_->cursorPosition(), 0);

    search_->clear();
    EXPECT_EQ(press(Qt::Key_Home), Taken{"jump to 0"});
}

TEST_F(SearchDecliningTest, CtrlHomeIsTakenEitherWay) {
    focus(search_);
    search_->setText("abc");
    EXPECT_EQ(press(Qt::Key_Home, Qt::ControlModifier), Taken{"jump to 0"});
    // setText leaves the caret at the end, 3. It is still there, so the line edit never got the
    // key.
    EXPECT_EQ(search_->cursorPosition(), 3);
    search_->clear();
    EXPECT_EQ(press(Qt::Key_Home, Qt::ControlModifier), Taken{"jump to 0"});
}

TEST_F(SearchDecliningTest, DeleteInsideTheTextReachesTheSearch) {
    focus(search_);
    search_->setText("abc");
    // The caret stands between a and b. The declined delete reaches the line edit, which removes b
    // and leaves "ac", whose end is position 2.
    search_->setCursorPosition(1);
    EXPECT_EQ(press(Qt::Key_Delete), Taken{});
    EXPECT_EQ(search_->text(), "ac");

    search_->setCursorPosition(2);
    EXPECT_EQ(press(Qt::Key_Delete), Taken{"delete"});
    EXPECT_EQ(search_->text(), "ac");
}

TEST_F(SearchDecliningTest, UnavailableFromAMenuChangesNothing) {
    focus(search_);
    search_->setText("abc");
    // An app-wide handler for another action is present, so the dispatches below also show that it
    // is not picked for an action nobody handles.
    take_app_wide<CloseWindow>();
    EXPECT_FALSE(context_.keys().dispatch(Unavailable(), search_));
    EXPECT_FALSE(context_.keys().dispatch(Unavailable(), nullptr));
    EXPECT_TRUE(taken_.empty());
    EXPECT_EQ(search_->text(), "abc");
}

TEST_F(KeyRoutingTest, UnboundKeysReachTheirWidgetAndRepeatsOfABoundKeyRepeatTheAction) {
    QWidget* command = window("CommandWindow");
    auto* search = child<QLineEdit>(command);
    take<command_window::SelectNext>(command);
    focus(search);
    EXPECT_EQ(press(Qt::Key_X), Taken{});
    // Keys QTest cannot type: an unknown key carrying input-method text, and a dead key.
    for (int key : {int(Qt::Key_unknown), int(Qt::Key_Dead_Grave)}) {
        // Sent straight to the widget as events. The unknown key carries "é", which must be typed
        // after the x, while the dead key carries no text and must change nothing.
        QKeyEvent odd(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_unknown ? "é" : "");
        QApplication::sendEvent(search, &odd);
    }
    EXPECT_TRUE(taken_.empty());
    EXPECT_EQ(search->text(), "xé");

    // One first press and two auto-repeats without a release between them. press is not used here,
    // so taken_ is not cleared and gathers all three.
    for (bool repeat : {false, true, true}) {
        QKeyEvent held(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), repeat);
        QApplication::sendEvent(search, &held);
    }
    EXPECT_EQ(taken_, (Taken{"command_window::SelectNext", "command_window::SelectNext",
                             "command_window::SelectNext"}));
}

}  // namespace
}  // namespace vorlamen
