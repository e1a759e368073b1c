/*
 * Opens a real command window over a fake window system with animations off, so that tests can
 * drive it by key presses and look at the child views it holds. SetUp opens no store: a test calls
 * open_with to save its items and start the session on them, and afterwards changes the store
 * through with_store. press sends a key to the focused widget and drains the event queue, so
 * kinds, form_view and picker_view can be read straight after it.
 */
#pragma once

// A command window with its real key bindings and the form's openers over a session whose store
// the test fills.

#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "../../design/design_fixture.h"
#include "base/actions/bindings.h"
#include "base/globals/globals.h"
#include "command/form/item_form_view.h"
#include "command/form/openers.h"
#include "command/form/picker/new_item_view.h"
#include "command/list/list_globals.h"
#include "command/window/command_window_view.h"
#include "session/backup/backup_state.h"
#include "session/session.h"
#include "vault/store/items.h"
#include "vault/testing/store_fixture.h"
#include "window/testing/fake_window_system.h"
#include "window/window_animation.h"

namespace vorlamen::command::form::testing {

class FormWindowTest : public design::testing::DesignTest {
  protected:
    void SetUp() override {
        DesignTest::SetUp();
        // The context gets its window system, globals, session and key bindings before
        // CommandWindow::open receives it.
        context_.globals().set(
            window::WindowSystemChoice{std::make_shared<window::testing::FakeWindowSystem>()});
        context_.globals().set(window::AnimationSetting{[] { return false; }});
        install_start_up_globals(context_);
        install_session(context_);
        install_page_request(context_);
        backup::set_backup_state(context_, backup::empty_backup_state());
        ASSERT_TRUE(context_.keymap().install(default_key_bindings()).has_value());
        view_.reset(CommandWindow::open(context_, nullptr));
        install_item_form_openers(*view_, context_);
        view_->resize(800, 540);
        view_->show();
        // press aims at QApplication::focusWidget(), so the window is made active and its search
        // field focused before the test body runs.
        QApplication::setActiveWindow(view_.get());
        view_->search_field()->setFocus();
    }
    void TearDown() override { view_.reset(); }

    // Opens the session on a new store holding `items`, in order.
    void open_with(std::vector<vault::Item> items) {
        vault::VaultStore store = vault::testing::create_store(dir_ / "vault.sqlite", account_);
        for (const vault::Item& item : items) {
            ASSERT_TRUE(vault::save_item(store, item).has_value());
        }
        // The store is moved into the session, so from here on a test reaches it through
        // with_store.
        open_session(context_, std::move(store));
    }
    template <class F>
    void with_store(F&& change) {
        // The guard lives until change returns; a reference to the store must not be kept beyond
        // the callback.
        auto guard = context_.globals().find<Session>()->vault->lock();
        ASSERT_TRUE(guard.has_value());
        change(guard->store());
    }
    // Runs what the views queued for after their handlers.
    static void settle() {
        // The second round runs what handlers of the first have posted and the first left in the
        // queue.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    CommandWindow& record() { return view_->record(); }
    std::vector<ChildViewKind> kinds() {
        std::vector<ChildViewKind> out;
        for (const auto& view : record().child_views) {
            out.push_back(view->kind());
        }
        return out;
    }
    // Returns the first view whose kind matches, or null when there is none. The kind is what
    // justifies the static_cast, and child_views keeps ownership, so the pointer must not be used
    // after the view is removed.
    ItemFormView* form_view() {
        for (const auto& view : record().child_views) {
            if (view->kind() == ChildViewKind::ItemForm) {
                return static_cast<ItemFormView*>(view.get());
            }
        }
        return nullptr;
    }
    picker::NewItemView* picker_view() {
        for (const auto& view : record().child_views) {
            if (view->kind() == ChildViewKind::NewItem) {
                return static_cast<picker::NewItemView*>(view.get());
            }
        }
        return nullptr;
    }
    // The key press goes where the focus is, as a person's would.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget();
        // A failed ASSERT leaves press alone, not the test that called it.
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, key, modifiers);
        settle();
    }

    vault::testing::TempDir dir_;
    vault::testing::TestAccount account_ = vault::testing::make_account();
    std::unique_ptr<CommandWindowView> view_;
};

}  // namespace vorlamen::command::form::testing
