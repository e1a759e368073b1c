/*
 * Runs device removal, sign-out and account deletion against the dev server and compares the
 * requests sent, the files left on the device and the count of reset hooks run. Work goes through
 * on_runtime, which blocks until the result is there, so the checks after it see a finished
 * operation. Scripted answers replace the server's own reply to a chosen method and path, and are
 * used up by the requests that receive them. The fixture's reference to a vault has to be given up
 * before an operation that reaches the clean-up.
 */
#include "sync/account/account_operations.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "sync/records/people.h"
#include "sync/testing/two_device_fixture.h"

namespace vorlamen::sync::testing {
namespace {

// An answer whose body stops before its length: the client sees no answer.
const nlohmann::json cut_answer = {{"status", 200}, {"size", 10}, {"cut", 0}};

// Adds to the two-device fixture what these tests share: a blocking way to run work, a filtered
// request log and a look at the device's files.
class AccountOperationsTest : public TwoDeviceTest {
  protected:
    // Waits for the work before returning, which is why the lambdas passed in may capture the
    // test's locals by reference.
    template <class Work>
    static auto on_runtime(LocalDevice& device, Work work) {
        return run_on_api_runtime(device.accounts, std::move(work)).wait();
    }

    // The API requests since the log was cleared, without session renewals.
    std::vector<std::string> account_requests() {
        // Both paths are compared whole, so "/v1/auth/challenges/reauth" stays in the list while
        // "/v1/auth/challenges" is dropped. An empty list therefore means no request apart from
        // session renewals.
        std::vector<std::string> seen;
        for (const auto& request : server_->requests()) {
            const std::string path = request["path"];
            if (path != "/v1/auth/sessions" && path != "/v1/auth/challenges") {
                seen.push_back(request["method"].get<std::string>() + " " + path);
            }
        }
        return seen;
    }

    // Hands over the test's own reference to the device's vault, which the clean-up waits for.
    static std::shared_ptr<SharedVault> release_vault(LocalDevice& device) {
        // Leaves device.vault null. A caller that ignores the result drops the reference at once,
        // as the sign-out tests do; the deletion test passes it on instead.
        return std::exchange(device.vault, nullptr);
    }

    static bool files_left(LocalDevice& device) {
        // One of the two files is enough for true, so expecting false demands that both are gone.
        return std::filesystem::exists(device.dir / "vault.sqlite") ||
               std::filesystem::exists(device.dir / "device.json");
    }
};

TEST_F(AccountOperationsTest, RemovingAnotherDeviceReauthenticatesFirst) {
    const std::string b_path = "/v1/devices/" + uuid_text(b_device_->id);

    // A wrong password sends nothing.
    EXPECT_EQ(on_runtime(*a_.local,
                         [&] {
                             return remove_other_device(a(), a_.local->vault,
                                                        vault::SecretString("not it at all"),
                                                        b_device_->id);
                         }),
              std::unexpected(AccountErrorKind::WrongPassword{}));
    // The password was refused on the device, before the reauth challenge was even asked for.
    EXPECT_EQ(account_requests(), std::vector<std::string>{});

    auto removed = on_runtime(*a_.local, [&] {
        return remove_other_device(a(), a_.local->vault, vault::SecretString(password),
                                   b_device_->id);
    });
    ASSERT_TRUE(removed) << removed.error().debug();
    // The order matters: a challenge, the proof that answers it, and only then the DELETE.
    EXPECT_EQ(account_requests(),
              (std::vector<std::string>{"POST /v1/auth/challenges/reauth", "POST /v1/auth/reauth",
                                        "DELETE " + b_path}));
    // The removal shows on B when it next asks for a session: the server's refusal arrives as the
    // code "device_revoked".
    EXPECT_EQ(b().session(),
              std::unexpected(AccountErrorKind(AccountErrorKind::Server{"device_revoked"})));

    // B, revoked, signs out without a log line: the server no longer lists it.
    release_vault(*b_);
    ::testing::internal::CaptureStderr();
    // Signs out without the force flag and still succeeds, unlike the offline case below, where
    // the same flag gives StillRegistered.
    EXPECT_TRUE(on_runtime(*b_, [&] { return sign_out(b(), false); }));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(files_left(*b_));
    EXPECT_EQ(b_->hooks->resets, 1);
}

TEST_F(AccountOperationsTest, AnUnauthorizedDeleteIsProvedAgainOnANewSession) {
    // 401 "unauthorized" on the DELETE: a new session, and both requests again.
    const std::string b_path = "/v1/devices/" + uuid_text(b_device_->id);
    // One answer is queued, so the first DELETE gets the 401 and the second is handled by the
    // server itself.
    server_->script(
        "DELETE", b_path,
        nlohmann::json::array({{{"status", 401}, {"body", {{"error", "unauthorized"}}}}}));
    ASSERT_TRUE(on_runtime(*a_.local, [&] {
        return remove_other_device(a(), a_.local->vault, vault::SecretString(password),
                                   b_device_->id);
    }));
    // Two full rounds of three requests: the first proof isn't carried over to the new session, so
    // the retry starts again at the challenge and not at the DELETE.
    EXPECT_EQ(account_requests(),
              (std::vector<std::string>{"POST /v1/auth/challenges/reauth", "POST /v1/auth/reauth",
                                        "DELETE " + b_path, "POST /v1/auth/challenges/reauth",
                                        "POST /v1/auth/reauth", "DELETE " + b_path}));
}

TEST_F(AccountOperationsTest, SigningOutOfflineAsksFirstThenGoesAnyway) {
    const std::string a_path = "/v1/devices/" + uuid_text(a_.account->device.id);
    ASSERT_TRUE(a().session());  // the renewal itself is not what fails
    release_vault(*a_.local);

    // Cuts the answer to one DELETE, so the client can't tell whether the device was removed and
    // reports Offline.
    server_->script("DELETE", a_path, nlohmann::json::array({cut_answer}));
    ::testing::internal::CaptureStderr();
    // With false, a failed removal stops the sign-out: the error is StillRegistered, both files
    // stay and the reset hook doesn't run, so the user can still choose.
    EXPECT_EQ(on_runtime(*a_.local, [&] { return sign_out(a(), false); }),
              std::unexpected(SignOutError(SignOutError::StillRegistered{})));
    const std::string first = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(first.find("vorlamen: could not remove this device: Offline"), std::string::npos)
        << first;
    EXPECT_TRUE(std::filesystem::exists(a_.local->dir / "vault.sqlite"));
    EXPECT_TRUE(std::filesystem::exists(a_.local->dir / "device.json"));
    EXPECT_EQ(a_.local->hooks->resets, 0);

    // The first attempt used up its scripted answer. Without a second one this DELETE would reach
    // the server's own handler and remove the device.
    server_->script("DELETE", a_path, nlohmann::json::array({cut_answer}));
    ::testing::internal::CaptureStderr();
    // With true, the same failure is only logged, with another wording, and the local clean-up
    // goes ahead.
    EXPECT_TRUE(on_runtime(*a_.local, [&] { return sign_out(a(), true); }));
    const std::string second = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(second.find("vorlamen: signing out with this device still registered: Offline"),
              std::string::npos)
        << second;
    EXPECT_FALSE(files_left(*a_.local));
    EXPECT_EQ(a_.local->hooks->resets, 1);
    // Both devices are still registered, which is the price of the forced sign-out that the log
    // line names.
    EXPECT_EQ(server_->stored_account(a_.account->email)["devices"], 2);
}

TEST_F(AccountOperationsTest, DeletingTheAccountForgetsItHereAndMarksThePersonDeleted) {
    // Refusals change nothing here: a wrong password sends nothing, a refused DELETE is kept.
    EXPECT_EQ(on_runtime(*c_.local,
                         [&] {
                             return delete_account(c(), c_.local->vault,
                                                   vault::SecretString("not it at all"));
                         }),
              std::unexpected(AccountErrorKind::WrongPassword{}));
    EXPECT_EQ(account_requests(), std::vector<std::string>{});
    // The password is right this time, so the refusal comes from the server, after the local check
    // has passed.
    server_->script("DELETE", "/v1/account",
                    nlohmann::json::array({{{"status", 403}, {"body", {{"error", "forbidden"}}}}}));
    EXPECT_EQ(
        on_runtime(
            *c_.local,
            [&] { return delete_account(c(), c_.local->vault, vault::SecretString(password)); }),
        std::unexpected(AccountErrorKind(AccountErrorKind::Server{"forbidden"})));
    // A refused deletion must leave the account usable, since the rest of the test goes on with
    // it.
    EXPECT_TRUE(c().has_local_account());
    EXPECT_EQ(c_.local->hooks->resets, 0);

    // A 2xx with a body is a deletion too: the first attempt's answer is scripted, the real
    // deletion follows on the server side below.
    server_->script("DELETE", "/v1/account",
                    nlohmann::json::array({{{"status", 200}, {"text", "deleted"}}}));
    // Sends only the deletion request with the unlocked keys, without the local clean-up of
    // delete_account. That leaves the account and its vault in place for the real deletion below.
    EXPECT_TRUE(on_runtime(*c_.local, [&] {
        return delete_account_call(
            c(), *unlock_account_keys(c(), *c_.local->vault, vault::SecretString(password)));
    }));

    // Drops the requests of the refused and the scripted deletions, so that the list compared
    // below holds the final attempt alone.
    server_->clear_requests();
    // The capture takes the fixture's vault reference and the lambda moves it into delete_account;
    // mutable is what allows that move. A reference left in the fixture would keep the clean-up
    // waiting. The refused call above could pass the fixture's own pointer because it ended before
    // that step.
    auto deleted = on_runtime(*c_.local, [&, vault = release_vault(*c_.local)]() mutable {
        return delete_account(c(), std::move(vault), vault::SecretString(password));
    });
    ASSERT_TRUE(deleted) << deleted.error().debug();
    EXPECT_EQ(account_requests(),
              (std::vector<std::string>{"POST /v1/auth/challenges/reauth", "POST /v1/auth/reauth",
                                        "DELETE /v1/account"}));
    EXPECT_FALSE(files_left(*c_.local));
    // files_left looks at two names only. SQLite keeps its write-ahead log and shared-memory index
    // beside the database, and these have to go with it.
    for (const char* companion : {"vault.sqlite-wal", "vault.sqlite-shm", "quick-unlock.json"}) {
        EXPECT_FALSE(std::filesystem::exists(c_.local->dir / companion)) << companion;
    }
    EXPECT_EQ(c_.local->hooks->resets, 1);
    EXPECT_EQ(server_->stored_account(c_.account->email)["deleted"], true);

    // Asks from A's account, since C no longer has one here. The lookup of a deleted person
    // succeeds and carries a flag; it isn't an error.
    auto person = on_runtime(*a_.local, [&] {
        return authorized(a(), [&](ApiClient client, const ServerSession& session) {
            return lookup_person(client, session.token.view(), c_.account->email);
        });
    });
    ASSERT_TRUE(person) << person.error().debug();
    EXPECT_TRUE(person->deleted);
}

}  // namespace
}  // namespace vorlamen::sync::testing
