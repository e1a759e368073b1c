/*
 * Builds an application context with its data in temporary directories and lets tests wait for
 * background work while pumping Qt events. A test usually calls `unlock`, installs its steps with
 * `use`, starts a task and waits with `await` or `run_until`. Observers count state changes and
 * sync rounds, and `settle` marks the point from which `round_asked` looks for new rounds.
 */
#pragma once

// A signed-out program with an open vault: the session, an account service on an address
// nobody answers, the sync triggers and the backup state over steps a test fills in. The steps
// run on the service's run time, so what they record is guarded.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "account/account_start.h"
#include "backup_fixtures.h"
#include "base/globals/globals.h"
#include "base/prefs/prefs.h"
#include "framework/testing/fake_scheduler.h"
#include "platform/testing/scoped_environment.h"
#include "session/backup/account_items.h"
#include "session/backup/install.h"
#include "session/backup/keeper_tasks.h"
#include "session/session.h"
#include "session/sync/sync_state.h"
#include "session/sync/sync_triggers.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::backup::testing {

class BackupTaskTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Both variables are set ahead of the installs below, so whatever reads them there gets
        // the temporary directory and the local address.
        environment_.set("VORLAMEN_APP_DATA_DIR", data_.path().string());
        environment_.set("VORLAMEN_API_URL", "http://127.0.0.1:9/");
        install_start_up_globals(context_);
        install_session(context_);
        ASSERT_TRUE(open_account_service(
            context_, std::make_shared<DesktopAccountHooks>(settings_path(data_.path()))));
        syncing::install_sync_triggers(context_);
        install_backup_state(context_, steps_);
        observer_ = context_.globals().observe<State>([this](const State&) { ++notified_; });
        // Counts the changes into Busy, not the notifications. Idle, Busy, Busy, Idle, Busy gives
        // two rounds, because `busy_` remembers the previous state.
        rounds_observer_ =
            context_.globals().observe<syncing::Syncing>([this](const syncing::Syncing& s) {
                if (s.status.state == syncing::SyncState::Busy && !busy_) {
                    ++rounds_;
                }
                busy_ = s.status.state == syncing::SyncState::Busy;
            });
    }

    // Puts `steps` in place of the installed ones.
    void use(KeeperSteps steps) { context_.globals().set(std::move(steps)); }

    // Settles before returning, so a round started by opening the session is not mistaken for one
    // the test's own action asked for.
    void unlock() {
        open_session(context_, vault::testing::create_store(vault_dir_ / "vault.sqlite", account_));
        settle();
    }

    void pump() {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    // Gives up after 3000 tries with a pause of 1 ms or more, so roughly three seconds at the
    // least. The assertion ends this function but not its caller, which goes on with a failed
    // test.
    void run_until(const std::function<bool()>& done) {
        using namespace std::chrono_literals;
        for (int i = 0; i < 3000 && !done(); ++i) {
            pump();
            if (!done()) {
                std::this_thread::sleep_for(1ms);
            }
        }
        ASSERT_TRUE(done());
    }
    // Until no round runs and the pool is idle.
    void settle() {
        run_until(
            [this] { return syncing::syncing_global(context_).run == syncing::RunState::Idle; });
        context_.pool().wait_idle();
        // Jobs the pool has just finished may have left events for the main thread, so a few more
        // pumps deliver them before the round count is stored.
        for (int i = 0; i < 5; ++i) {
            pump();
        }
        settled_rounds_ = rounds_;
    }
    // Whether a round started since the last `settle`.
    bool round_asked() { return rounds_ > settled_rounds_; }

    // Turns a future into a plain result by pumping events until its continuation has run on the
    // main side.
    template <class T>
    AccountResult<T> await(AccountFuture<T> future) {
        std::optional<AccountResult<T>> got;
        auto task = std::move(future).then(
            context_.root(), [&](auto result) { got.emplace(settled(std::move(result))); });
        run_until([&] { return got.has_value(); });
        // After a timeout `got` is still empty. An internal error is returned then, so the caller
        // never reads an empty optional.
        return got ? std::move(*got) : AccountResult<T>(std::unexpected(internal_error()));
    }

    const State& state() { return backup_state(context_); }
    void edit(const std::function<void(State&)>& change) {
        update_backup_state(context_, [&](State& s) { change(s); });
    }

    // Members are destroyed in reverse order: the observers go before the context, and the context
    // before the scheduler, the environment and the directories it uses.
    vault::testing::TempDir data_;
    vault::testing::TempDir vault_dir_;
    vault::testing::TestAccount account_ = vault::testing::make_account();
    platform::testing::ScopedEnvironment environment_;
    framework::testing::FakeScheduler scheduler_;
    framework::AppContext context_{*framework::Application::instance(), scheduler_};
    KeeperSteps steps_;
    framework::Subscription observer_;
    framework::Subscription rounds_observer_;
    int notified_ = 0;
    int rounds_ = 0;
    int settled_rounds_ = 0;
    bool busy_ = false;
    std::mutex mutex_;  // guards what steps record
};

}  // namespace vorlamen::backup::testing
