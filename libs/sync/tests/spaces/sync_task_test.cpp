/*
 * Runs whole sync rounds of device A against the test server through `handle_sync_result` and
 * checks what reaches the hooks. `round_of_a` turns the asynchronous round into a blocking call,
 * so each test prepares the vault or the server first and reads the recorded calls afterwards.
 */
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>

#include "sync/spaces/sync_task.h"
#include "sync/testing/recording_sync_hooks.h"
#include "sync/testing/two_device_fixture.h"
#include "vault/store/items.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::sync::testing {
namespace {

using Strings = std::vector<std::string>;

class SyncTaskTest : public TwoDeviceTest {
  protected:
    // One round of A through `handle_sync_result`, waited for.
    std::shared_ptr<RecordingSyncHooks> round_of_a(std::shared_ptr<SharedVault> vault) {
        auto hooks = std::make_shared<RecordingSyncHooks>();
        hooks->invites_list.emplace();
        // The hook refers to this local promise, which is enough because the method waits before
        // it returns. The returned hooks are for reading only: a second round with them would use
        // a promise that is gone. A promise also takes one value, so the round must end exactly
        // once.
        std::promise<void> ended;
        hooks->on_end = [&] { ended.set_value(); };
        handle_sync_result(a_.local->accounts, std::move(vault), {}, hooks);
        ended.get_future().wait();
        return hooks;
    }
};

TEST_F(SyncTaskTest, ARoundPushesAndIsAppliedAsSynced) {
    {
        // The block releases the guard before the round, which would otherwise have to wait for
        // this thread while this thread waits for it.
        auto guard = a_.local->vault->lock();
        ASSERT_TRUE(guard);
        ASSERT_TRUE(vault::save_item(guard->store(), vault::testing::note_item("pushed")));
    }
    auto hooks = round_of_a(a_.local->vault);
    EXPECT_EQ(hooks->outcomes, std::vector{SyncOutcome::Synced});
    // The list was never loaded, so the invitations are read after the round.
    EXPECT_EQ(hooks->calls,
              (Strings{"refresh invites", "state 1", "figures", "backup", "settings", "end"}));
    EXPECT_EQ(hooks->shown.pending, 0u);
    EXPECT_EQ(pending_change_count(a_.local->vault), 0u);
}

TEST_F(SyncTaskTest, ARoundOnAClosedVaultFailsAndAppliesNothing) {
    a_.local->vault->close();
    auto hooks = round_of_a(a_.local->vault);
    EXPECT_EQ(hooks->calls, (Strings{"end"}));
}

TEST_F(SyncTaskTest, ARevokedDeviceEndsInItsOwnOutcome) {
    server_->script(
        "POST", "/v1/auth/sessions",
        nlohmann::json::array({{{"status", 401}, {"body", {{"error", "device_revoked"}}}}}));
    // Without a session A has to sign in again, and that request meets the scripted 401.
    a().clear_session();
    auto hooks = round_of_a(a_.local->vault);
    EXPECT_EQ(hooks->outcomes, std::vector{SyncOutcome::DeviceRevoked});
}

}  // namespace
}  // namespace vorlamen::sync::testing
