/*
 * Runs account recovery end to end against the dev server: asking for an email code, starting the
 * recovery, waiting, and completing it with a new password. The fixture creates an account on the
 * server and a separate device folder with no vault, so everything that device ends up with comes
 * through the recovery. A start leaves recovery.json in that folder, and a completion turns it
 * into a vault. A completion whose answer is lost leaves its secrets in a file of their own. The
 * server's clock is moved forward to pass the wait, while the device's clock stays fixed.
 */
#include "account/joining/recovery.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "account/joining/account_items.h"
#include "account/joining/kept_join.h"
#include "account/joining/sign_in.h"
#include "account/unlock/vault_unlock.h"
#include "platform/testing/fixed_clock.h"
#include "sync/account/devices.h"
#include "sync/account/quick_unlock.h"
#include "sync/engine/sync_round.h"
#include "sync/testing/account_flows.h"
#include "sync/testing/dev_server_fixture.h"
#include "sync/testing/local_device.h"
#include "sync/testing/memory_sealer.h"
#include "vault/crypto/code_text.h"
#include "vault/store/account_code.h"
#include "vault/store/items.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::account::joining {
namespace {

namespace fs = std::filesystem;
using sync::AccountErrorKind;

constexpr std::string_view password = "correct horse battery staple";
constexpr std::string_view new_password = "a brand new master password";
// 2026-12-27T11:45:06.120Z.
constexpr std::int64_t now_ms = 1798371906120;

std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The length comes from the constant, not from the argument, so bytes must hold at least
// recovery_code_bytes.
sync::RecoverySecret secret_of(const vault::SecretBytes& bytes) {
    return sync::RecoverySecret(bytes.data(), sync::recovery_code_bytes);
}

// An account made on the dev server, and a device without any account that recovers it.
class RecoveryFlowTest : public sync::testing::DevServerClientTest {
  protected:
    void SetUp() override {
        DevServerClientTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be
        // checked before api_ and server_ are used.
        if (HasFatalFailure()) {
            return;
        }
        // The counter is static and so outlives each fixture object: tests in one run get r1, r2
        // and so on, and do not meet each other's accounts.
        email_ = "r" + std::to_string(++made_) + "@example.test";
        auto account =
            sync::testing::create_account(*api_, *server_, email_, std::string(password));
        ASSERT_TRUE(account) << account.error().debug();
        account_.emplace(std::move(*account));

        sync::AccountServiceParts parts{*api_, dir_.path(), sealer_,
                                        std::make_shared<sync::UnsupportedProtector>()};
        parts.new_password_cost = sync::NewPasswordCost{19456, 2, 1};
        auto made = sync::AccountService::create(std::move(parts));
        ASSERT_TRUE(made);
        service_ = std::move(*made);
        // Drops the requests made while creating the account, so tests can count requests from
        // zero.
        server_->clear_requests();
    }

    fs::path vault_path() const { return dir_ / "vault.sqlite"; }

    // Asks for the code first, because the server has one to hand out only after that request. The
    // spaces around the address make each start exercise the trimming. local_email stands for the
    // account already on this device, if there is one.
    std::expected<StoredRecovery, AccountErrorKind> start(
        const std::optional<std::string>& local_email = std::nullopt) {
        EXPECT_TRUE(request_recovery_email_code(*api_, email_, false));
        return start_recovery(*service_, " " + email_ + " ", server_->email_code(email_),
                              secret_of(account_->recovery_secret), local_email, clock_);
    }

    // Uses the recovery code from the account's creation, so a call can fail over the pending
    // state, the wait or the new password, but not over a wrong code.
    std::expected<vault::VaultStore, AccountErrorKind> recover(
        std::string_view with_password = new_password) {
        return recover_account(*service_, vault::SecretString(with_password),
                               account_->recovery_secret, false, clock_);
    }

    // The paths of the API requests since the log was last cleared.
    std::vector<std::string> request_paths() {
        std::vector<std::string> paths;
        for (const auto& entry : server_->requests()) {
            paths.push_back(entry["method"].get<std::string>() + " " +
                            entry["path"].get<std::string>());
        }
        return paths;
    }

    static inline int made_ = 0;
    std::string email_;
    std::optional<sync::testing::Account> account_;
    vault::testing::TempDir dir_;
    std::shared_ptr<sync::testing::MemorySealer> sealer_ =
        std::make_shared<sync::testing::MemorySealer>();
    // Gives started_at a known value. The server does not use this clock, so advancing the server
    // leaves it where it is.
    platform::testing::FixedClock clock_{now_ms};
    // Declared last and therefore destroyed first, while the folder and sealer it was built with
    // still exist.
    sync::Accounts service_;
};

TEST_F(RecoveryFlowTest, TheEmailCodeIsAskedForWithThePurposeAndTheTrimmedAddress) {
    ASSERT_TRUE(request_recovery_email_code(*api_, "\t" + email_ + " ", true));
    const auto requests = server_->requests();
    // Exactly one request, sent without a session. The final true in the call selects the pt-BR
    // locale seen in the body.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["path"], "/v1/auth/email-codes");
    EXPECT_FALSE(requests[0]["authorized"].get<bool>());
    EXPECT_EQ(requests[0]["body"].get<std::string>(),
              R"({"email":")" + email_ + R"(","locale":"pt-BR","purpose":"recovery"})");
    EXPECT_EQ(server_->email_code(email_).size(), 6u);

    // The server's own error code for an unknown address reaches the caller unchanged.
    EXPECT_EQ(request_recovery_email_code(*api_, "nobody@example.test", false),
              std::unexpected(AccountErrorKind(AccountErrorKind::Server{"not_found"})));
}

TEST_F(RecoveryFlowTest, AStartKeepsTheTrimmedAddressAndTheServersInstant) {
    auto started = start();
    ASSERT_TRUE(started) << started.error().debug();
    EXPECT_EQ(started->email, email_);
    // The two instants have different sources: the start comes from the device's clock_, the end
    // of the wait from the server's answer.
    EXPECT_EQ(started->started_at, now_ms);
    // The record is already on disk when the call returns, and equals the returned one.
    EXPECT_EQ(read_pending_recovery(vault_path()), *started);
    // The server's instant is a day after its own clock, which is the real one.
    const std::int64_t wait = started->available_at - platform::now_millis();
    // Some time passes between the server's answer and this reading, so the wait comes out a
    // little under 86,400,000 ms. The lower bound allows 100 seconds for that.
    EXPECT_GT(wait, 86'300'000);
    EXPECT_LE(wait, 86'400'000);
}

TEST_F(RecoveryFlowTest, AStartForAnotherLocalAccountSendsNothing) {
    // Called directly, because start() would itself send a code request and the log could not be
    // empty. The mismatch of addresses is found before the email code is used, so its value does
    // not matter.
    EXPECT_EQ(start_recovery(*service_, email_, "123456", secret_of(account_->recovery_secret),
                             std::string("someone@example.test"), clock_),
              std::unexpected(AccountErrorKind(AccountErrorKind::Internal{})));
    EXPECT_TRUE(request_paths().empty());

    // The same address in other capitals is the same account.
    std::string upper = email_;
    // SetUp begins each address with a small r, so this changes nothing but its case.
    upper[0] = 'R';
    EXPECT_TRUE(start(upper));
}

TEST_F(RecoveryFlowTest, AnInstantThatDoesNotReadWritesNothing) {
    // The answer has the expected key, but its text is not an instant.
    server_->script("POST", "/v1/account/recovery",
                    nlohmann::json::array({{{"body", {{"availableAt", "tomorrow"}}}}}));
    testing::internal::CaptureStderr();
    EXPECT_EQ(start(),
              std::unexpected(AccountErrorKind(AccountErrorKind::Server{"invalid_response"})));
    // A save that fails writes to stderr and one that succeeds leaves the file, so silence and no
    // file together show that no save was tried.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(fs::exists(dir_ / "recovery.json"));
}

TEST_F(RecoveryFlowTest, CompletingBeforeTheWaitOrWithoutARecoveryFails) {
    // With no pending file the error has the form of a server answer, yet no request is sent.
    EXPECT_EQ(recover(),
              std::unexpected(AccountErrorKind(AccountErrorKind::Server{"no_recovery"})));
    EXPECT_TRUE(request_paths().empty());
    // There is still no pending recovery, so getting WeakPassword instead of no_recovery shows
    // that the password is checked first.
    EXPECT_EQ(recover("short"),
              std::unexpected(AccountErrorKind(AccountErrorKind::WeakPassword{})));

    ASSERT_TRUE(start());
    EXPECT_EQ(recover(),
              std::unexpected(AccountErrorKind(AccountErrorKind::Server{"recovery_waiting"})));
    // A completion that comes too early must create no vault and must keep the pending file, so
    // that the user can try again after the wait.
    EXPECT_FALSE(fs::exists(vault_path()));
    EXPECT_TRUE(fs::exists(dir_ / "recovery.json"));
}

TEST_F(RecoveryFlowTest, CompletingInstallsTheAccountRevokesTheOthersAndKeepsItsOwnItems) {
    // Another device of the account, with an account item that keeps the old Secret Key and an
    // item of another address, both synced to the server.
    auto other_signed_in = sync::testing::sign_in(*api_, *account_, password, account_->device);
    ASSERT_TRUE(other_signed_in) << other_signed_in.error().debug();
    auto other = sync::testing::make_local_device(*api_, *other_signed_in, account_->secret_key,
                                                  account_->device);
    ASSERT_TRUE(other);
    const vault::SecretString old_key = vault::format_secret_key(
        std::span<const std::uint8_t, 16>(account_->secret_key.data(), 16), "V1");
    // The title, notes and tag differ from any default, so the checks below can tell an item
    // updated in place from one made anew.
    auto kept = make_account_code_item(email_, "My key", "in the drawer", old_key, now_ms);
    auto foreign = make_account_code_item("bea@example.test", "Bea's key", "", old_key, now_ms);
    ASSERT_TRUE(kept && foreign);
    kept->tags.emplace_back("family");
    {
        // The inner block ends the lock's life before the sync below works on the same vault.
        auto held = other->vault->lock();
        ASSERT_TRUE(held);
        ASSERT_TRUE(vault::save_new_item_to_space(held->store(), {*kept, *foreign}, std::nullopt));
    }
    auto session = other->service().session();
    ASSERT_TRUE(session) << session.error().debug();
    // The recovering device has no vault, so it can get these items only from the server.
    ASSERT_TRUE(sync::engine_sync(*other->vault, other->service().api(), *session));

    ASSERT_TRUE(start());
    // One second more than a day, in seconds, which takes the server just past the wait.
    server_->advance_clock(86'401);
    auto recovered = recover();
    ASSERT_TRUE(recovered) << recovered.error().debug();
    // A finished recovery leaves neither the pending record nor the file of kept completion
    // secrets.
    EXPECT_FALSE(fs::exists(dir_ / "recovery.json"));
    EXPECT_FALSE(fs::exists(dir_ / sync::completion_file_name));

    // The own items: the old key's item updated in place, a new recovery code item, the other
    // address's item untouched.
    auto items = vault::list_items(*recovered, vault::ItemFilter::Live);
    ASSERT_TRUE(items);
    std::optional<vault::SecretBytes> new_key;
    int recovery_items = 0;
    for (const auto& item : *items) {
        if (item->id == foreign->id) {
            // The item of the other address still holds the old key text, although this account's
            // key has changed.
            EXPECT_EQ(vault::account_code_for(*item, "bea@example.test"), old_key);
            continue;
        }
        auto code = vault::account_code_for(*item, email_);
        ASSERT_TRUE(code);
        // Tells the two kinds of own item apart by their code: one that reads as a Secret Key must
        // be the kept item, and anything else must parse as a recovery code.
        if (auto key = vault::account_code_key(code->view())) {
            EXPECT_EQ(item->id, kept->id);
            EXPECT_EQ(item->title, "My key");
            EXPECT_EQ(item->notes, "in the drawer");
            ASSERT_EQ(item->tags.size(), 1u);
            new_key = std::move(*key);
        } else {
            auto recovery_code = vault::parse_recovery_code(code->view());
            ASSERT_TRUE(recovery_code);
            EXPECT_EQ(item->title, "Vorlamen recovery code");
            ++recovery_items;
        }
    }
    // Set only when the kept item was met in the loop, so this also proves that the item arrived.
    // The next check shows that its key really was replaced.
    ASSERT_TRUE(new_key);
    EXPECT_FALSE(*new_key == account_->secret_key);
    EXPECT_EQ(recovery_items, 1);

    // The device signed in before is revoked.
    auto revoked = sync::authorized(other->service(),
                                    [](sync::ApiClient client, const sync::ServerSession& s) {
                                        return sync::fetch_devices(client, s.token.view(), "en");
                                    });
    // The same session synced without trouble before the recovery, so the refusal comes from the
    // completion.
    EXPECT_EQ(revoked,
              std::unexpected(AccountErrorKind(AccountErrorKind::Server{"device_revoked"})));

    // The new password opens the new vault.
    recovered = std::unexpected(AccountErrorKind::Internal{});
    // Assigning an error to recovered destroyed the store it held, so the vault is closed before
    // it is opened again by password.
    auto reopened = open_vault_with_password(*service_, vault::SecretString(new_password));
    EXPECT_TRUE(reopened) << reopened.error().debug();
}

TEST_F(RecoveryFlowTest, AnUnansweredCompletionKeepsItsSecretsThroughASecondTry) {
    ASSERT_TRUE(start());
    server_->advance_clock(86'401);
    // The HTTP client may send the request again on a new connection: both answers are lost.
    server_->drop_answer("POST", "/v1/account/recovery/complete", 2);
    auto lost = recover();
    // Zero lifts the drop, so that later completions would be answered again.
    server_->drop_answer("POST", "/v1/account/recovery/complete", 0);
    // To the device a lost answer looks the same as being offline, so it cannot know that the
    // server has already changed the account.
    EXPECT_EQ(lost, std::unexpected(AccountErrorKind(AccountErrorKind::Offline{})));
    const fs::path kept_path = dir_ / sync::completion_file_name;
    ASSERT_TRUE(fs::exists(kept_path));
    const std::string kept_bytes = read_bytes(kept_path);

    // The server took the first completion: a second one must not replace the only copy of its
    // new Secret Key before the server has said whether it takes another.
    server_->clear_requests();
    // The second try learns from the server that the account is already complete, and stops there.
    EXPECT_EQ(recover(),
              std::unexpected(AccountErrorKind(AccountErrorKind::Server{"account_exists"})));
    for (const std::string& path : request_paths()) {
        // Other requests are allowed here, since the device has to ask the server something; only
        // a second completion is ruled out.
        EXPECT_NE(path, "POST /v1/account/recovery/complete");
    }
    EXPECT_EQ(read_bytes(kept_path), kept_bytes);

    // The kept Secret Key and the new password sign in.
    auto kept = kept_join(*service_);
    // Reads the address and the new Secret Key back from what the lost completion left on disk.
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->email, email_);
    auto account_key = vault::parse_code_text(kept->secret_key_text.view(), "V1");
    ASSERT_TRUE(account_key);
    // Signing in works only if the server really took the first completion, and it shows that the
    // kept key is the one the server expects with the new password.
    auto store =
        sign_in(*service_, email_, vault::SecretString(new_password), std::move(*account_key));
    EXPECT_TRUE(store) << store.error().debug();
}

}  // namespace
}  // namespace vorlamen::account::joining
