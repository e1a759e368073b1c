/*
 * Takes an account back with its recovery code on a device that has no account yet, against the
 * test server's clock. A recovery is started with an emailed code and the recovery secret, has to
 * wait, and is then completed with a new password. The completion gives a new Secret Key and a new
 * recovery code and leaves a pending file, which must stay until the account is installed or the
 * outcome is known. The tests share one client, one joining device and one file path, so several
 * attempts within a test belong to the same recovery.
 */
#include "sync/account/recovery.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/files.h"
#include "sync/account/device_sealer.h"
#include "sync/spaces/account_calls.h"
#include "sync/spaces/sync_task.h"
#include "sync/testing/recording_sync_hooks.h"
#include "sync/testing/two_device_fixture.h"
#include "vault/store/unlock.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::sync::testing {
namespace {

const std::string recovered_password = "amber-glacier-teapot-58";
// 24 times 3600 plus 60 is 86460 seconds, one minute more than a day, so the clock ends clearly
// past the wait and not on its edge.
constexpr double past_the_wait = 24 * 3600 + 60;

// A fresh data folder without an account, where the recovery runs.
class RecoveryTest : public TwoDeviceTest {
  protected:
    void SetUp() override {
        TwoDeviceTest::SetUp();
        // A failed ASSERT in the base SetUp only leaves that function. Without this check the code
        // below would go on with a fixture that was not fully made.
        if (HasFatalFailure()) {
            return;
        }
        auto made = ApiClient::create(server_->url(), std::nullopt);
        ASSERT_TRUE(made);
        client_.emplace(std::move(*made));
        // The pending file lives in this test's own folder, apart from device A's, and is sealed
        // with an in-memory sealer.
        file_.emplace(r_dir_.path(), std::make_shared<MemorySealer>());
    }

    // Takes the length from recovery_code_bytes and not from the argument, so the secret passed in
    // must hold at least that many bytes.
    RecoverySecret secret_of(const vault::SecretBytes& secret) {
        return RecoverySecret(secret.data(), recovery_code_bytes);
    }
    const std::string& email() { return a_.account->email; }

    // Two steps in a fixed order: the email code is requested first, then read from the test
    // server, because starting the recovery needs both the code and the secret.
    std::expected<RecoveryStartedJson, ClientError> start(const vault::SecretBytes& secret) {
        if (auto sent = post_json_unit(*client_, "v1/auth/email-codes",
                                       email_code_body(email(), "en", true));
            !sent) {
            return std::unexpected(sent.error());
        }
        return start_recovery(*client_, email(), server_->email_code(email()), secret_of(secret));
    }

    // Uses the small cost of 19456 KiB, 2 passes and 1 lane, and the same joining device each
    // time, so an early attempt and a later one differ only in the server's clock or answer.
    std::expected<JoinedAccount, CompletionError> complete(const vault::SecretBytes& secret) {
        return complete_recovery(
            *client_, email(), secret_of(secret), vault::SecretString(recovered_password),
            NewPasswordCost{19456, 2, 1},
            JoiningDevice{r_device_.id, "laptop", "linux", r_device_.key.public_key()}, *file_);
    }

    // The account as a user holds it after the recovery.
    Account recovered_account(const vault::SecretBytes& secret_key) {
        // The Secret Key is the argument and not device A's, since the recovery replaces it. The
        // address and the id stay those of the recovered account.
        return Account{email(),
                       recovered_password,
                       vault::SecretBytes(secret_key.span()),
                       a_.account->id,
                       {},
                       Device::make(),
                       {},
                       {}};
    }

    bool file_kept() { return std::filesystem::exists(file_->path()); }

    vault::testing::TempDir r_dir_;
    Device r_device_ = Device::make();
    std::optional<ApiClient> client_;
    std::optional<CompletionFile> file_;
};

TEST_F(RecoveryTest, TheCodeTakesTheAccountBackAfterTheWait) {
    auto started = start(a_.account->recovery_secret);
    ASSERT_TRUE(started) << started.error().debug();
    EXPECT_FALSE(started->available_at.empty());

    auto early = complete(a_.account->recovery_secret);
    ASSERT_FALSE(early);
    // Completing before the wait is over is refused by the server with its own code. The recovery
    // itself survives this, as the second attempt succeeds.
    EXPECT_EQ(early.error().error, ClientError(ClientError::Api{403, "recovery_waiting"}));
    // A clear refusal leaves no doubt about the outcome, so nothing is marked unconfirmed and no
    // file is kept.
    EXPECT_FALSE(early.error().unconfirmed);
    EXPECT_FALSE(file_kept());

    server_->advance_clock(past_the_wait);
    auto joined = complete(a_.account->recovery_secret);
    ASSERT_TRUE(joined) << joined.error().error.debug();
    const nlohmann::json stored = server_->stored_account(email());
    // The row handed back must describe the keyset the server now stores, or the new device could
    // not open it.
    EXPECT_EQ(joined->account_row.keyset_version, stored["keysetVersion"]);
    EXPECT_EQ(base64_json_value(joined->account_row.kdf.salt), stored["salt"]);
    EXPECT_EQ(joined->account_row.device_id, r_device_.id);
    EXPECT_EQ(joined->account_row.id, a_.account->id);
    // The new keyset opens with the unlock key the recovery gives.
    EXPECT_TRUE(vault::unlock_keyset(joined->account_row,
                                     vault::KeyView(joined->unlock_key.data(), vault::key_bytes)));
    // Kept, mode 0600, until the device has installed the account.
    ASSERT_TRUE(file_kept());
    struct stat info {};
    ASSERT_EQ(::stat(file_->path().c_str(), &info), 0);
    // The mask 0777 cuts the file type out of st_mode and leaves the permission bits.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Forgetting is a separate step for the caller: the completion itself leaves the file, so a
    // crash before the installation does not lose the new Secret Key.
    forget_pending_completion(*file_);
    EXPECT_FALSE(file_kept());

    // The new password with the new Secret Key signs in; the old recovery code starts nothing,
    // the new one does.
    EXPECT_TRUE(sign_in(*client_, recovered_account(joined->secret_key), recovered_password,
                        Device::make()));
    auto old_code = start(a_.account->recovery_secret);
    ASSERT_FALSE(old_code);
    EXPECT_EQ(old_code.error(), ClientError(ClientError::Api{401, "invalid_credentials"}));
    // The new code is used only to start another recovery, which is enough to show that the server
    // knows it.
    EXPECT_TRUE(start(*joined->recovery_secret));
}

// The server completes the recovery but the client never hears of it, so the pending file is the
// one place left that holds the new secrets.
TEST_F(RecoveryTest, ALostCompletionAnswerIsKeptAndCheckedLater) {
    ASSERT_TRUE(start(a_.account->recovery_secret));
    server_->advance_clock(past_the_wait);
    // The HTTPS client may send the request again on a new connection: both answers are lost.
    server_->drop_answer("POST", "/v1/account/recovery/complete", 2);
    auto lost = complete(a_.account->recovery_secret);
    server_->drop_answer("POST", "/v1/account/recovery/complete", 0);
    ASSERT_FALSE(lost);
    EXPECT_TRUE(lost.error().error.is<ClientError::Network>()) << lost.error().error.debug();
    // Unconfirmed tells the caller that the server may have taken the completion, unlike a
    // refusal.
    EXPECT_TRUE(lost.error().unconfirmed);
    ASSERT_TRUE(file_kept());

    // The check is given only the client and the file, as it would be after a restart; nothing
    // from the failed call is passed on.
    CompletionCheck check = check_pending_completion(*client_, *file_);
    ASSERT_EQ(check.state, CompletionState::Accepted);
    ASSERT_TRUE(check.pending);
    EXPECT_EQ(check.pending->account_id, a_.account->id);
    // Signing in with the Secret Key from the file proves that the record holds the key the server
    // accepted.
    EXPECT_TRUE(sign_in(*client_, recovered_account(check.pending->secret_key), recovered_password,
                        Device::make()));
    // An accepted check does not remove the file, because the account is still not installed.
    EXPECT_TRUE(file_kept());
}

TEST_F(RecoveryTest, ARefusedCompletionKeepsNothing) {
    ASSERT_TRUE(start(a_.account->recovery_secret));
    server_->advance_clock(past_the_wait);
    server_->script("POST", "/v1/account/recovery/complete",
                    nlohmann::json::array({{{"status", 403}, {"body", {{"error", "forbidden"}}}}}));
    auto refused = complete(a_.account->recovery_secret);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().error, ClientError(ClientError::Api{403, "forbidden"}));
    EXPECT_FALSE(refused.error().unconfirmed);
    EXPECT_FALSE(file_kept());
    // With no file there is nothing to ask about, and the state is the same as for a completion
    // the server did not take.
    EXPECT_EQ(check_pending_completion(*client_, *file_).state, CompletionState::NotAccepted);
}

// Goes through both sides: the recovering device starts, the account's own device learns of it by
// a sync round and cancels, and the later completion must fail.
TEST_F(RecoveryTest, ACancelledRecoveryCannotBeCompleted) {
    ASSERT_TRUE(start(a_.account->recovery_secret));
    // A's next round reports the pending recovery; A cancels it.
    auto round = run_on_api_runtime(a_.local->accounts, [&] {
                     return authorized(a(), [&](ApiClient client, const ServerSession& session) {
                         return sync_task(client, session, *a_.local->vault, a());
                     });
                 }).wait();
    ASSERT_TRUE(round) << round.error().debug();
    ASSERT_TRUE(round->recovery);
    RecordingSyncHooks hooks;
    // The notice is put in place by hand, so that its removal below is the work of
    // finish_cancel_recovery.
    hooks.shown.recovery = round->recovery;
    auto cancelled = finish_cancel_recovery(
        run_on_api_runtime(a_.local->accounts, [&] { return cancel_recovery(a()); }).wait(), hooks);
    ASSERT_TRUE(cancelled) << cancelled.error().debug();
    EXPECT_FALSE(hooks.shown.recovery);
    // The figures are refreshed first, then a new round is asked for. The recording hooks only
    // note the request and do not run a round.
    EXPECT_EQ(hooks.calls, (std::vector<std::string>{"figures", "sync now"}));
    server_->advance_clock(past_the_wait);
    auto completed = complete(a_.account->recovery_secret);
    ASSERT_FALSE(completed);
    // The clock is past the wait, so the refusal comes from the cancellation and not from the
    // time.
    EXPECT_EQ(completed.error().error, ClientError(ClientError::Api{404, "no_recovery"}));
}

TEST_F(RecoveryTest, ADamagedPendingFileIsReportedAndKept) {
    // The text is valid JSON but no readable record, with a number as the address.
    ASSERT_TRUE(platform::write_file_replacing(file_->path(), std::string_view("{\"email\":1}")));
    ::testing::internal::CaptureStderr();
    const CompletionCheck check = check_pending_completion(*client_, *file_);
    // The capture is ended before the checks, so that a failure report of theirs goes to the real
    // stderr.
    const std::string logged = ::testing::internal::GetCapturedStderr();
    // Unknown and not NotAccepted: an unreadable record says nothing about what the server did, so
    // the file must be kept.
    EXPECT_EQ(check.state, CompletionState::Unknown);
    EXPECT_NE(logged.find("vorlamen: could not read the pending recovery: "), std::string::npos)
        << logged;
    EXPECT_TRUE(file_kept());
}

TEST(RecoveryRecords, ReadStrictly) {
    struct Row {
        const char* name;
        const char* body;
        bool reads;
    };
    // A record may come as an object or as an array of its fields in order. A null for a required
    // field, a repeated key and text after the value are each refused.
    const Row rows[] = {
        {"started", R"({"availableAt":"2026-01-02T03:04:05Z"})", true},
        {"started as an array", R"(["2026-01-02T03:04:05Z"])", true},
        {"started with null", R"({"availableAt":null})", false},
        {"started twice", R"({"availableAt":"a","availableAt":"b"})", false},
        {"text after the value", R"({"availableAt":"a"} {})", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(read_recovery_started_json(row.body).has_value(), row.reads);
    }
    // The account inside the keyset answer is read as an object only.
    EXPECT_FALSE(read_recovery_keyset_json(R"({"recoveryKeyset":"AAAA","account":[]})"));
    EXPECT_FALSE(read_recovery_keyset_json(R"({"recoveryKeyset":"AAAA"})"));
}

}  // namespace
}  // namespace vorlamen::sync::testing
