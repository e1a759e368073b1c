#include "command/details/history_page.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <limits>
#include <memory>

#include "../../design/design_fixture.h"
#include "account/backup/account_items.h"
#include "command/command_window_view.h"
#include "command/details/history/history_services.h"
#include "command/list_globals.h"
#include "locked/session/session.h"
#include "shell/globals/globals.h"
#include "vault/store/items.h"
#include "vault/testing/store_fixture.h"
#include "window/testing/fake_window_system.h"
#include "window/window_animation.h"

namespace vorlamen::command::details {
namespace {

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
        login_.favorite = true;
        login_.archived_at = 5;
        // An edit dated in the future, as a fast clock elsewhere leaves it.
        login_.updated_at = std::numeric_limits<std::int64_t>::max() / 2;
        EXPECT_TRUE(vault::save_item(store, login_).has_value());
        open_session(context_, std::move(store));
    }
    void TearDown() override { view_.reset(); }
    HistoryPage* shown() { return dynamic_cast<HistoryPage*>(shown_child_view(view_->record())); }
    vault::Item stored() {
        auto guard = backup::session_vault(context_)->lock();
        return *vault::read_item(guard->store(), login_.id);
    }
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
    EXPECT_EQ(shown()->view()->history().versions_state(), VersionsState::Unavailable);
    shown()->view()->history().go_back();
    pump();
    EXPECT_EQ(shown(), nullptr);
}

TEST_F(HistoryPageTest, TheSessionRestoreKeepsTheMarksAndOutdatesAFutureEdit) {
    const HistoryServices services = session_history_services(context_, login_.id);
    const auto saved = services.restore(older());
    ASSERT_TRUE(saved && saved->has_value());
    const vault::Item now = stored();
    EXPECT_EQ(now.title, "Bank, before");
    EXPECT_TRUE(now.favorite);
    EXPECT_EQ(now.archived_at, 5);
    EXPECT_EQ(now.updated_at, login_.updated_at + 1);
}

TEST_F(HistoryPageTest, ATrashedItemOpensNothingAndRestoresNothing) {
    {
        auto guard = backup::session_vault(context_)->lock();
        ASSERT_TRUE(vault::trash_item(guard->store(), login_.id, 10).has_value());
    }
    EXPECT_FALSE(open_item_history(*view_, context_, login_.id, nullptr, true));
    EXPECT_EQ(shown(), nullptr);
    const HistoryServices services = session_history_services(context_, login_.id);
    EXPECT_FALSE(services.read_current());
    const auto saved = services.restore(older());
    ASSERT_TRUE(saved);
    ASSERT_FALSE(saved->has_value());
    EXPECT_EQ(saved->error().kind(), vault::VaultErrorKind::ItemNotFound);
    EXPECT_EQ(stored().title, login_.title);
}

}  // namespace
}  // namespace vorlamen::command::details
