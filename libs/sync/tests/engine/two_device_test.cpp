/*
 * Checks that signed-in devices stay independent in their sessions and local data, even when two
 * of them share an account. Requests go through authorized, which supplies a session and runs the
 * given lambda, while a counter in the lambda shows how many tries were made. The cases cover
 * renewal per device, removal of one device by the other, and forgetting the account on one device
 * only.
 */
#include "sync/testing/two_device_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>

#include "sync/account/account_changes.h"

namespace vorlamen::sync::testing {
namespace {

// GET v1/account through `authorized` on `service`'s run time, counting attempts.
std::expected<std::string, AccountErrorKind> fetch_email(const Accounts& accounts,
                                                         std::atomic<int>& attempts) {
    // Blocks until the work is done. The lambdas capture accounts and attempts by reference, so
    // returning earlier could leave those references dangling.
    return run_on_api_runtime(
               accounts,
               [&] {
                   return authorized(*accounts,
                                     [&](ApiClient client, const ServerSession& session)
                                         -> std::expected<std::string, ClientError> {
                                         // Counted before the request, so a try that fails is
                                         // included and a repeat after a renewal would show as 2.
                                         ++attempts;
                                         auto account = fetch_account(client, session.token.view());
                                         if (!account) {
                                             return std::unexpected(account.error());
                                         }
                                         return account->email;
                                     });
               })
        .wait();
}

TEST_F(TwoDeviceTest, EachDeviceRenewsWithItsOwnKey) {
    std::atomic<int> attempts = 0;
    for (LocalDevice* device : {a_.local.get(), b_.get(), c_.local.get()}) {
        auto email = fetch_email(device->accounts, attempts);
        ASSERT_TRUE(email) << email.error().debug();
    }
    // One try for each of the three devices, so no request had to be repeated.
    EXPECT_EQ(attempts, 3);
    // Three sessions, each for its own device; the server checked each signature.
    std::set<std::string> devices;
    for (const auto& request : server_->requests()) {
        if (request["path"] == "/v1/auth/sessions") {
            // The log keeps a request's body as text, so it is parsed again to reach the device
            // id.
            const auto body = nlohmann::json::parse(request["body"].get<std::string>());
            devices.insert(body["deviceId"].get<std::string>());
        }
    }
    EXPECT_EQ(devices,
              (std::set<std::string>{uuid_text(a_.account->device.id), uuid_text(b_device_->id),
                                     uuid_text(c_.account->device.id)}));
    // Even on the same account, each device holds a token of its own.
    EXPECT_NE(a().cached_session()->token, b().cached_session()->token);
}

TEST_F(TwoDeviceTest, RemovedDeviceIsRevokedAfterOneAttempt) {
    std::atomic<int> attempts = 0;
    // Shows that A's access works before the removal, so the later failure comes from the removal
    // itself.
    ASSERT_TRUE(fetch_email(a_.local->accounts, attempts));

    // B proves the password again and removes A.
    const auto keys = account_keys(*a_.account, password, b_signed_in_->account.kdf);
    const vault::AccountRow b_row = account_row_from_server(b_signed_in_->account, b_device_->id);
    auto removed =
        run_on_api_runtime(b_->accounts, [&] {
            return authorized(
                b(),
                [&](ApiClient client,
                    const ServerSession& session) -> std::expected<void, ClientError> {
                    // The proof and the removal use the same session, in this order; if the proof
                    // fails, its error is returned and nothing is deleted.
                    if (auto proved =
                            reauthenticate(client, session.token.view(), b_row, keys.login_key);
                        !proved) {
                        return proved;
                    }
                    return delete_device(client, session.token.view(), a_.account->device.id);
                });
        }).wait();
    ASSERT_TRUE(removed) << removed.error().debug();

    // Starts again from zero, since the successful fetch above has already counted one.
    attempts = 0;
    EXPECT_EQ(fetch_email(a_.local->accounts, attempts),
              std::unexpected(AccountErrorKind(AccountErrorKind::Server{"device_revoked"})));
    // A second try would give 2: device_revoked is final and does not lead to a repeat.
    EXPECT_EQ(attempts, 1);
}

TEST_F(TwoDeviceTest, ForgettingOnOneDeviceLeavesTheOther) {
    std::atomic<int> attempts = 0;
    ASSERT_TRUE(fetch_email(b_->accounts, attempts));
    // Lets go of the test's handle on A's vault before the local account is removed.
    a_.local->vault.reset();
    auto forgotten =
        run_on_api_runtime(a_.local->accounts, [&] { return a().forget_account_locally(); }).wait();
    ASSERT_TRUE(forgotten) << forgotten.error().debug();
    EXPECT_FALSE(a().has_local_account());
    EXPECT_TRUE(b().has_local_account());
    // The first fetch left B with a cached session; clearing it forces a real renewal, which fails
    // if B's own files were touched.
    b().clear_session();  // B renews with its own files
    auto email = fetch_email(b_->accounts, attempts);
    ASSERT_TRUE(email) << email.error().debug();
    EXPECT_EQ(*email, a_.account->email);
}

}  // namespace
}  // namespace vorlamen::sync::testing
