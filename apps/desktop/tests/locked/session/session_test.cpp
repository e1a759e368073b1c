/*
 * Checks when observers of the Session global are told of a change, with a vault store created in
 * a temporary directory. The fixture subscribes once and counts the notices. Opening and locking
 * must be seen as soon as the call returns, while writes from a worker thread are counted after
 * the main thread has drained its event queue.
 */
#include "locked/session/session.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <thread>

#include "framework/testing/fake_scheduler.h"
#include "shell/globals/globals.h"
#include "vault/store/items.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen {
namespace {

using namespace std::chrono_literals;
namespace vt = vault::testing;

// The middle call delivers what was posted during the first pass, and the last pass handles what
// those deliveries queued in turn.
void drain_events() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

class SessionTest : public ::testing::Test {
  protected:
    SessionTest() {
        install_start_up_globals(context_);
        install_session(context_);
        // Subscribed after install_session, so the first open brings the count to exactly 1.
        subscription_ = context_.globals().observe<Session>([this](const Session& session) {
            ++notices_;
            open_in_last_notice_ = session.vault != nullptr;
        });
    }

    vault::VaultStore unlocked_store() { return vt::create_store(dir_ / "vault.sqlite", account_); }

    const Session& session() const { return *context_.globals().find<Session>(); }

    framework::testing::FakeScheduler scheduler_;
    framework::AppContext context_{*framework::Application::instance(), scheduler_};
    vt::TempDir dir_;
    vt::TestAccount account_ = vt::make_account();
    // Declared after context_, so it is destroyed before the globals it observes.
    framework::Subscription subscription_;
    int notices_ = 0;
    bool open_in_last_notice_ = false;
};

TEST_F(SessionTest, InstalledWithoutAVault) {
    ASSERT_NE(context_.globals().find<Session>(), nullptr);
    EXPECT_EQ(session().vault, nullptr);
    EXPECT_EQ(session().seen_changes, 0u);
}

TEST_F(SessionTest, OpenAndLockEachNotifyOnce) {
    open_session(context_, unlocked_store());
    EXPECT_EQ(notices_, 1);
    EXPECT_TRUE(open_in_last_notice_);

    lock_vault(context_);
    EXPECT_EQ(notices_, 2);
    EXPECT_FALSE(open_in_last_notice_);
    EXPECT_EQ(session().vault, nullptr);

    lock_vault(context_);  // already locked: still a notice
    EXPECT_EQ(notices_, 3);
}

TEST_F(SessionTest, TenWritesFromAWorkerGiveOneNotice) {
    open_session(context_, unlocked_store());
    drain_events();
    // Taken after a drain, so notices from opening are not counted as notices from the writes.
    const int before = notices_;
    std::shared_ptr<sync::SharedVault> vault = session().vault;
    std::thread writer([vault] {
        for (int i = 0; i < 10; ++i) {
            // The guard lives for one pass, so it is taken and released ten times.
            auto guard = vault->lock();
            ASSERT_TRUE(guard);
            ASSERT_TRUE(vault::save_item(guard->store(), vt::note_item("note")));
        }
    });
    writer.join();  // the main thread took no signal meanwhile
    drain_events();
    EXPECT_EQ(notices_, before + 1);
    // The second drain would bring out a late extra notice.
    drain_events();
    EXPECT_EQ(notices_, before + 1);
}

}  // namespace
}  // namespace vorlamen
