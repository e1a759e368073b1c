/*
 * Lets the server turn a session down in the middle of a push and checks that a renewed session
 * finishes the work without resending what was already accepted. push_round runs push_changes
 * inside `authorized` and waits for the result, so the callback is entered once for each session
 * tried. The test then compares the PUTs the server received with the pending list left in the
 * vault.
 */
#include <atomic>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "sync/engine/sync_push.h"
#include "sync/testing/two_device_fixture.h"
#include "vault/store/items.h"
#include "vault/store/pending.h"

namespace vorlamen::sync::testing {
namespace {

namespace vt = vault::testing;

// A push run the way a round runs it: through `authorized` on the device's run time.
std::expected<void, AccountErrorKind> push_round(LocalDevice& device, SyncReport& report,
                                                 std::atomic<int>& attempts) {
    return run_on_api_runtime(
               device.accounts,
               [&] {
                   return authorized(
                       device.service(), [&](ApiClient client, const ServerSession& session) {
                           ++attempts;
                           return push_changes(
                               *device.vault,
                               {client, session.token.view(), {}, session.identity_epoch}, report);
                       });
               })
        .wait();
}

TEST_F(TwoDeviceTest, AnExpiredSessionEndsThePushAndTheRenewedOneFinishesIt) {
    std::vector<vault::ItemId> ids;
    {
        // The block lets go of the vault before push_round works on the same one.
        auto guard = a_.local->vault->lock();
        ASSERT_TRUE(guard.has_value());
        for (const char* title : {"one", "two", "three"}) {
            const vault::Item item = vt::note_item(title);
            ASSERT_TRUE(vault::save_item(guard->store(), item).has_value());
            ids.push_back(item.id);
        }
    }
    // The array holds a single answer, so the second PUT of this item reaches the server's normal
    // handling.
    server_->script(
        "PUT", "/v1/items/" + ids[1].to_string(),
        nlohmann::json::array({{{"status", 401}, {"body", {{"error", "unauthorized"}}}}}));
    server_->clear_requests();
    SyncReport report;
    std::atomic<int> attempts = 0;
    auto pushed = push_round(*a_.local, report, attempts);
    ASSERT_TRUE(pushed.has_value()) << pushed.error().debug();
    EXPECT_EQ(attempts, 2);
    EXPECT_EQ(report.pushed, 3u);
    std::map<std::string, int> puts;
    for (const auto& request : server_->requests()) {
        if (request["method"] == "PUT") {
            ++puts[request["path"].get<std::string>()];
        }
    }
    // Item "one" was accepted before the 401 and is not sent again: 1 + 2 + 1 = 4 PUTs deliver 3
    // changes.
    EXPECT_EQ(puts, (std::map<std::string, int>{{"/v1/items/" + ids[0].to_string(), 1},
                                                {"/v1/items/" + ids[1].to_string(), 2},
                                                {"/v1/items/" + ids[2].to_string(), 1}}));
    auto guard = a_.local->vault->lock();
    ASSERT_TRUE(guard.has_value());
    EXPECT_TRUE(vault::list_pending(guard->store()).value().empty());
}

}  // namespace
}  // namespace vorlamen::sync::testing
