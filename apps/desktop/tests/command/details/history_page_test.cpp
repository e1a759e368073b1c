/*
 * Runs the history page inside a real command window, with a vault file in a temporary directory
 * and an open session; only the window system is a fake. The tests open pages, hand the window an
 * event or call the session's history services, then read back the child views, the toast and the
 * stored item. Events a page posts are delivered only when they are processed, so `pump` comes
 * between an action and the checks on the window.
 */
#include "command/details/history_page.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "../../design/design_fixture.h"
#include "base/globals/globals.h"
#include "command/details/details_events.h"
#include "command/details/details_page.h"
#include "command/details/history/history_services.h"
#include "command/list/list_globals.h"
#include "command/window/command_window_view.h"
#include "session/backup/account_items.h"
#include "session/session.h"
#include "vault/store/items.h"
#include "vault/testing/store_fixture.h"
#include "window/testing/fake_window_system.h"
#include "window/toast.h"
#include "window/window_animation.h"

namespace vorlamen::command::details {
namespace {

// Handling one posted event can post another, so this goes round three times. It does not wait for
// timers that are not yet due.
void pump() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

class HistoryPageTest : public design::testing::DesignTest {
  protected:
    void SetUp() override {
        DesignTest::SetUp();
        // The fake window system and the switched-off animations are in the globals before the
        // window opens, so the window starts with both.
        context_.globals().set(
            window::WindowSystemChoice{std::make_shared<window::testing::FakeWindowSystem>()});
        context_.globals().set(window::AnimationSetting{[] { return false; }});
        install_start_up_globals(context_);
        install_session(context_);
        install_page_request(context_);
        view_.reset(CommandWindow::open(context_, nullptr));
        view_->show();
        vault::VaultStore store = vault::testing::create_store(dir_ / "vault.sqlite", account_);
        login_ = vault::testing::login_item("Bank", "correct horse battery staple 9!");
        // A restore has to keep these two marks. `older()` has neither, so losing one shows in the
        // stored item.
        login_.favorite = true;
        // Any set value would do; the restore test looks for this same 5 afterwards.
        login_.archived_at = 5;
        // An edit dated in the future, as a fast clock elsewhere leaves it.
        login_.updated_at = std::numeric_limits<std::int64_t>::max() / 2;
        EXPECT_TRUE(vault::save_item(store, login_).has_value());
        // The item is saved before the store moves into the session. From here on it is reached
        // through the session's vault, as `stored()` does.
        open_session(context_, std::move(store));
    }
    // The toast has a window of its own, apart from the command window, so it is deleted
    // separately, and before `view_` goes.
    void TearDown() override {
        if (const auto* state = context_.globals().find<window::ToastState>()) {
            delete state->window.data();
        }
        view_.reset();
    }
    // Empty when no toast was ever shown, when its window is gone, or when the window holds
    // something other than a toast.
    std::string toast_title() const {
        const auto* state = context_.globals().find<window::ToastState>();
        if (state == nullptr || state->window.isNull()) {
            return "";
        }
        const auto* toast = qobject_cast<const toast::ToastView*>(state->window.data());
        return toast != nullptr ? toast->toast().message.toStdString() : "";
    }
    // The kinds come in the order the views were opened: details first, then the history above it.
    std::vector<ChildViewKind> kinds() const {
        std::vector<ChildViewKind> out;
        for (const auto& child : view_->record().child_views) {
            out.push_back(child->kind());
        }
        return out;
    }
    // Null when no child view is shown or when the one shown is not a history page.
    HistoryPage* shown() { return dynamic_cast<HistoryPage*>(shown_child_view(view_->record())); }
    // The lock is held until the copy is returned. The item has to exist; a trashed one can still
    // be read this way.
    vault::Item stored() {
        auto guard = backup::session_vault(context_)->lock();
        return *vault::read_item(guard->store(), login_.id);
    }
    // Same id as the stored login, but with another title and without the marks, so a restore
    // shows which side each value came from.
    vault::Item older() {
        vault::Item version = login_;
        version.title = vault::SecretString("Bank, before");
        version.favorite = false;
        version.archived_at.reset();
        return version;
    }

    vault::testing::TempDir dir_;
    vault::testing::TestAccount account_ = vault::testing::make_account();
    vault::Item login_;
    std::unique_ptr<CommandWindowView> view_;
};

TEST_F(HistoryPageTest, OpensWithoutTheAccountServiceAndCloses) {
    ASSERT_TRUE(open_item_history(*view_, context_, login_.id, nullptr, true));
    ASSERT_NE(shown(), nullptr);
    // With a null service there is nowhere to fetch versions from, so the page opens straight in
    // the unavailable state instead of loading.
    EXPECT_EQ(shown()->view()->history().versions_state(), VersionsState::Unavailable);
    shown()->view()->history().go_back();
    pump();
    EXPECT_EQ(shown(), nullptr);
}

TEST_F(HistoryPageTest, TheWindowAnswersTheHistorysEvents) {
    using Kind = ItemHistoryEvent::Kind;
    struct Row {
        const char* name;
        ItemHistoryEvent event;
        std::string toast;
        // The views left once the event is handled.
        std::vector<ChildViewKind> left;
    };
    // The toast leaves both pages open, while going back and restoring each close only the
    // history. The restored row also needs a toast, since the page that could have reported it is
    // gone.
    const Row rows[] = {
        {"a copy toasts and keeps the page",
         {Kind::Toast, "Password copied", "Clears in 90 s"},
         "Password copied",
         {ChildViewKind::Details, ChildViewKind::ItemHistory}},
        {"back", {Kind::Close, {}, std::nullopt}, "", {ChildViewKind::Details}},
        {"a restored version",
         {Kind::Restored, {}, std::nullopt},
         "Version restored.",
         {ChildViewKind::Details}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (const auto* state = context_.globals().find<window::ToastState>()) {
            // Removes the toast of the row before. Without this the "back" row, which expects
            // none, would still read "Password copied".
            delete state->window.data();
        }
        // The first row leaves both pages open. Opening the details again has to replace them, or
        // the next row would find more than one details page left.
        ASSERT_TRUE(open_details_page(*view_, context_, login_.id, nullptr));
        ASSERT_TRUE(open_item_history(*view_, context_, login_.id, nullptr, true));
        // The event goes straight to the handler, so "Restored" tests only the window's answer;
        // nothing is written to the vault.
        on_history_event(*view_, context_, row.event);
        pump();
        EXPECT_EQ(toast_title(), row.toast);
        EXPECT_EQ(kinds(), row.left);
    }
}

TEST_F(HistoryPageTest, TrashingTheShownItemClosesItsHistoryToo) {
    ASSERT_TRUE(open_details_page(*view_, context_, login_.id, nullptr));
    ASSERT_TRUE(open_item_history(*view_, context_, login_.id, nullptr, true));
    DetailsEvent trashed;
    trashed.tag = DetailsEventTag::Trashed;
    trashed.item = login_.id;
    // Only the event is sent and the stored item is untouched. Details and history both show this
    // item, so neither may stay open.
    on_details_event(*view_, context_, trashed);
    pump();
    EXPECT_EQ(kinds(), std::vector<ChildViewKind>{});
    EXPECT_EQ(toast_title(), "In the trash for 30 days.");
}

TEST_F(HistoryPageTest, TheSessionRestoreKeepsTheMarksAndOutdatesAFutureEdit) {
    const HistoryServices services = session_history_services(context_, login_.id);
    // The result has two layers: the outer one tells whether there is an outcome at all, the inner
    // one holds success or the vault's error.
    const auto saved = services.restore(older());
    ASSERT_TRUE(saved && saved->has_value());
    const vault::Item now = stored();
    EXPECT_EQ(now.title, "Bank, before");
    EXPECT_TRUE(now.favorite);
    EXPECT_EQ(now.archived_at, 5);
    // The stored edit is dated far ahead of the clock. Using the clock's time would make the
    // restored item look older than the edit it replaces, so it gets that edit's time plus one.
    EXPECT_EQ(now.updated_at, login_.updated_at + 1);
}

TEST_F(HistoryPageTest, ATrashedItemOpensNothingAndRestoresNothing) {
    {
        // The block releases the vault's lock before the page and the services below need the
        // vault.
        auto guard = backup::session_vault(context_)->lock();
        ASSERT_TRUE(vault::trash_item(guard->store(), login_.id, 10).has_value());
    }
    EXPECT_FALSE(open_item_history(*view_, context_, login_.id, nullptr, true));
    EXPECT_EQ(shown(), nullptr);
    const HistoryServices services = session_history_services(context_, login_.id);
    // A trashed item reads as absent here, although its record is still in the store.
    EXPECT_FALSE(services.read_current());
    const auto saved = services.restore(older());
    ASSERT_TRUE(saved);
    ASSERT_FALSE(saved->has_value());
    // The restore ran and was refused, which is why the outer result is present and the inner one
    // holds an error. The unchanged title below confirms that nothing was written.
    EXPECT_EQ(saved->error().kind(), vault::VaultErrorKind::ItemNotFound);
    EXPECT_EQ(stored().title, login_.title);
}

}  // namespace
}  // namespace vorlamen::command::details
