/*
 * Replaces an account's recovery code against the test server and checks the places that keep it:
 * the server, the vault item and device.json. A renewal first unlocks the account keys with the
 * master password, then hands that proof to new_recovery_code_call under run. The first fixture's
 * helpers read the code back from each place, so most tests compare the state before and after a
 * call. The second fixture renews on device B with one of the two local writes made to fail once
 * the server has been asked, and shows which code each place then holds.
 */
#include "account/keepers/new_recovery_code.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>

#include "keepers_fixture.h"
#include "sync/account/recovery.h"
#include "sync/account/sign_in.h"
#include "sync/testing/memory_sealer.h"
#include "vault/crypto/code_text.h"
#include "vault/store/pending.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::account::keepers::testing {
namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

class NewRecoveryCodeTest : public KeepersTest {
  protected:
    sync::SharedProof proof() {
        auto made = sync::unlock_account_keys(a(), *a_.local->vault, vault::SecretString(password));
        // gtest evaluates the streamed message only when the check fails, so error() is not called
        // on a successful result. A failed unlock marks the test as failed and yields a null
        // proof.
        EXPECT_TRUE(made) << made.error().debug();
        return made ? *made : nullptr;
    }

    std::expected<void, sync::AccountErrorKind> renew() {
        // The proof is taken once, outside the lambda, so every run of the lambda uses the same
        // one.
        const sync::SharedProof checked = proof();
        return run(*a_.local,
                   [&] { return new_recovery_code_call(a(), a_.local->vault, checked, true); });
    }

    // The recovery code device.json holds, as its text.
    std::string device_code() { return device_code(a()); }
    // Takes the service as an argument so that the device B tests can read b() the same way. A
    // secret that cannot be opened reads as an empty string.
    static std::string device_code(sync::AccountService& service) {
        auto opened = service.device_secrets().open_device_secret(sync::DeviceSecret::RecoveryCode);
        return opened ? std::string(reinterpret_cast<const char*>(opened->data()), opened->size())
                      : std::string();
    }

    // The code the item keeps, as its text.
    std::string item_code(const vault::ItemId& id) { return item_code(*a_.local, id); }
    // The text is copied into the returned string while the guard still holds the store. An item
    // without account content gives an empty string; a failed read also fails the test.
    static std::string item_code(sync::testing::LocalDevice& device, const vault::ItemId& id) {
        auto guard = hold(device);
        auto item = vault::read_item(guard.store(), id);
        EXPECT_TRUE(item);
        return item && item->content.account() ? std::string(item->content.account()->code.view())
                                               : std::string();
    }

    // Whether the server's recovery takes `secret` (16 bytes) for the account.
    bool recovery_takes(const vault::SecretBytes& secret) {
        auto client = sync::ApiClient::create(server_->url(), std::nullopt);
        EXPECT_TRUE(client);
        const std::string& email = a_.account->email;
        EXPECT_TRUE(sync::post_json_unit(*client, "v1/auth/email-codes",
                                         sync::email_code_body(email, "en", true)));
        // The length comes from the constant and not from `secret`, so the caller must pass at
        // least that many bytes.
        auto started =
            sync::start_recovery(*client, email, server_->email_code(email),
                                 sync::RecoverySecret(secret.data(), sync::recovery_code_bytes));
        // A refusal has to be exactly 401 invalid_credentials. Without this check, a failure for
        // some other reason would pass as "the server does not take this code".
        if (!started) {
            EXPECT_EQ(started.error(),
                      sync::ClientError(sync::ClientError::Api{401, "invalid_credentials"}));
        }
        return started.has_value();
    }

    // A failed query counts as not pending, so a true answer does show that the content change is
    // queued.
    bool is_pending_content(const vault::ItemId& id) {
        auto guard = hold(*a_.local);
        auto pending = vault::is_pending(guard.store(), vault::PendingChange::content(id));
        return pending.value_or(false);
    }
};

TEST_F(NewRecoveryCodeTest, TheServerTakesItFirstThenTheItemAndDeviceKeepIt) {
    const std::string old_code = item_code(code_item_);
    ASSERT_TRUE(renew());

    const auto lines = request_lines();
    const auto reauth = std::find(lines.begin(), lines.end(), "POST /v1/auth/reauth");
    ASSERT_NE(reauth, lines.end());
    // With the code item already in the vault, no sync pull comes before the reauth. The next test
    // covers the case where the item is gone.
    EXPECT_TRUE(std::none_of(lines.begin(), reauth, [](const std::string& line) {
        return line.starts_with("GET /v1/sync");
    }));
    // Counting from the reauth onwards checks the order as well as the number: one PUT follows it.
    EXPECT_EQ(std::count(reauth, lines.end(), "PUT /v1/account/recovery-code"), 1);

    const std::string new_code = item_code(code_item_);
    EXPECT_NE(new_code, old_code);
    auto parsed = vault::parse_recovery_code(new_code);
    ASSERT_TRUE(parsed);
    // The item's change is written locally and still waits for upload when the call returns.
    EXPECT_TRUE(is_pending_content(code_item_));
    EXPECT_EQ(device_code(), new_code);
    // The same two items, under their ids.
    EXPECT_EQ(code_items(*a_.local).size(), 2u);

    // The swap is checked from the server's side too: the fixture's original secret no longer
    // starts a recovery, while the code parsed back from the item does.
    EXPECT_FALSE(recovery_takes(a_.account->recovery_secret));
    EXPECT_TRUE(recovery_takes(*parsed));
}

TEST_F(NewRecoveryCodeTest, WithoutTheCodeItemOneRoundRunsFirst) {
    {
        // The inner scope releases the guard before renew works on the same vault.
        auto guard = hold(*a_.local);
        ASSERT_TRUE(vault::trash_item(guard.store(), code_item_, 1));
    }
    ASSERT_TRUE(renew());
    const auto lines = request_lines();
    const auto reauth = std::find(lines.begin(), lines.end(), "POST /v1/auth/reauth");
    // Here the pull has to come before the reauth, the reverse of what the test above expects.
    EXPECT_GE(
        std::count_if(lines.begin(), reauth,
                      [](const std::string& line) { return line.starts_with("GET /v1/sync"); }),
        1);
    // A new item keeps the new code.
    const auto items = code_items(*a_.local);
    const auto code = std::find_if(items.begin(), items.end(), [](const BackupCodeItem& item) {
        return item.kind == CodeKind::RecoveryCode;
    });
    ASSERT_NE(code, items.end());
    // The trashed item is not reused: the code sits under a new id.
    EXPECT_NE(vault::ItemId(code->item_id), code_item_);
    EXPECT_EQ(device_code(), item_code(vault::ItemId(code->item_id)));
}

TEST_F(NewRecoveryCodeTest, AnAnswerThatIsNotAYesChangesNothingHere) {
    struct Row {
        const char* name;
        nlohmann::json answer;
        sync::AccountErrorKind expected;
        // The whole of stderr is compared with this, so an empty string means that nothing may be
        // logged.
        const char* log;
    };
    // A 409 is a clear no: the server's own error name is passed on and nothing is logged. A 503
    // leaves open whether the code was taken, so it becomes code_unconfirmed with one log line
    // that gives the status and the error.
    const Row rows[] = {
        {"a refusal",
         {{"status", 409}, {"body", {{"error", "version_conflict"}}}},
         sync::AccountErrorKind::Server{"version_conflict"},
         ""},
        {"a server failure",
         {{"status", 503}, {"body", {{"error", "unavailable"}}}},
         sync::AccountErrorKind::Server{"code_unconfirmed"},
         "vorlamen: the new recovery code was not confirmed: the server answered 503: "
         "unavailable\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string item_before = item_code(code_item_);
        const std::string device_before = device_code();
        // The proof is made before the answer is scripted and stderr is captured, so neither of
        // them affects the unlock.
        const sync::SharedProof checked = proof();
        server_->script("PUT", "/v1/account/recovery-code", nlohmann::json::array({row.answer}));
        CaptureStderr();
        auto renewed = run(
            *a_.local, [&] { return new_recovery_code_call(a(), a_.local->vault, checked, true); });
        EXPECT_EQ(GetCapturedStderr(), row.log);
        ASSERT_FALSE(renewed);
        EXPECT_EQ(renewed.error(), row.expected);
        EXPECT_EQ(item_code(code_item_), item_before);
        EXPECT_EQ(device_code(), device_before);
    }
    // After both rows the original secret still starts a recovery, so the scripted answers left
    // the server's code as it was.
    EXPECT_TRUE(recovery_takes(a_.account->recovery_secret));
}

TEST_F(NewRecoveryCodeTest, AnAnswerLostAfterTheServerTookItIsUnconfirmed) {
    const std::string item_before = item_code(code_item_);
    const std::string device_before = device_code();
    server_->drop_answer("PUT", "/v1/account/recovery-code", 2);
    CaptureStderr();
    auto renewed = renew();
    const std::string log = GetCapturedStderr();
    // Set back before the assertions, because a failing ASSERT returns from the test at once.
    server_->drop_answer("PUT", "/v1/account/recovery-code", 0);
    ASSERT_FALSE(renewed);
    EXPECT_EQ(renewed.error(),
              sync::AccountErrorKind(sync::AccountErrorKind::Server{"code_unconfirmed"}));
    // One line with a fixed prefix is required; the reason after the prefix is left open, unlike
    // the exact text in the 503 row.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_TRUE(log.starts_with("vorlamen: the new recovery code was not confirmed: ")) << log;
    // The local copies keep the old code, since without an answer the device cannot tell which
    // code the server holds.
    EXPECT_EQ(item_code(code_item_), item_before);
    EXPECT_EQ(device_code(), device_before);
}

TEST_F(NewRecoveryCodeTest, AnUnauthorizedAnswerRunsTheWholeStepOnceMore) {
    // A single 401 is scripted, so the second attempt gets the server's real answer.
    server_->script(
        "PUT", "/v1/account/recovery-code",
        nlohmann::json::array({{{"status", 401}, {"body", {{"error", "unauthorized"}}}}}));
    ASSERT_TRUE(renew());
    // Two PUTs together with two reauths show that the retry starts again from the reauth and does
    // not just resend the PUT.
    EXPECT_EQ(paths_of("PUT", "/v1/account/recovery-code").size(), 2u);
    EXPECT_EQ(paths_of("POST", "/v1/auth/reauth").size(), 2u);
    // Item and device.json agree, so they do not end up with codes from different attempts.
    EXPECT_EQ(device_code(), item_code(code_item_));
}

TEST_F(NewRecoveryCodeTest, AWrongPasswordSendsNothing) {
    auto checked =
        sync::unlock_account_keys(a(), *a_.local->vault, vault::SecretString("wrong horse"));
    EXPECT_EQ(checked.error(), sync::AccountErrorKind(sync::AccountErrorKind::WrongPassword{}));
    // An empty request list shows that the password is checked against local data alone.
    EXPECT_TRUE(server_->requests().empty());
}

TEST_F(NewRecoveryCodeTest, KeepingTheCodeNeedsTheDeviceKeys) {
    // A Secret Key of another length in device.json: nothing is prepared.
    const std::array<std::uint8_t, sync::device_seed_bytes> seed{};
    const std::array<std::uint8_t, sync::account_key_bytes> key{};
    const std::array<std::uint8_t, sync::recovery_code_bytes> code{};
    ASSERT_TRUE(a().device_secrets().save_device_secrets(key, seed, std::nullopt));
    // This call shows that the arguments are accepted while the device secrets exist, so the
    // failure of the same call below comes from their removal.
    auto kept = keep_new_recovery_code(a(), *a_.local->vault, code, true);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->items.size(), 2u);
    a().device_secrets().remove_device_secrets();
    auto missing = keep_new_recovery_code(a(), *a_.local->vault, code, true);
    EXPECT_EQ(missing.error(), sync::AccountErrorKind(sync::DeviceKeyError::Failed));
}

// A sealer that, once told, refuses new device keys while what it sealed still opens: writing
// device.json then fails, reading it does not.
class NewKeysRefused final : public sync::DeviceSealer {
  public:
    std::expected<vault::Bytes, sync::DeviceKeyError> create_key() override {
        // Only create_key looks at the flag. Sealing and opening go straight to the inner sealer,
        // so anything sealed earlier stays readable while `refuse` is set.
        if (refuse) {
            return std::unexpected(sync::DeviceKeyError::Failed);
        }
        return inner_.create_key();
    }
    std::expected<vault::Bytes, sync::DeviceKeyError> seal(vault::ByteView key_text,
                                                           vault::ByteView plaintext) override {
        return inner_.seal(key_text, plaintext);
    }
    std::expected<vault::SecretBytes, sync::DeviceKeyError> open(vault::ByteView key_text,
                                                                 vault::ByteView sealed) override {
        return inner_.open(key_text, sealed);
    }
    void forget_key(vault::ByteView key_text) noexcept override { inner_.forget_key(key_text); }

    // Atomic, so that setting it from the test is no data race with a create_key on another
    // thread.
    std::atomic<bool> refuse{false};

  private:
    sync::testing::MemorySealer inner_;
};

// Device B makes the new code: its device.json goes through `sealer_`, and its items can be
// refused by a trigger on its vault.
class NewCodeNotWrittenTest : public NewRecoveryCodeTest {
  protected:
    std::shared_ptr<sync::DeviceSealer> sealer_for_b() override { return sealer_; }

    // Both places are read before and after the call, so a test can tell which write was refused
    // and which one still went through.
    struct Outcome {
        std::expected<void, sync::AccountErrorKind> result;
        std::string log;
        std::string item_before, item_after, device_before, device_after;
    };

    // A new code on B with its item write (`items`) or its device.json write refused.
    Outcome renew_on_b(bool items) {
        // B catches up first, since its own vault must hold the code item before item_code reads
        // it below.
        sync_round(*b_);
        auto checked = sync::unlock_account_keys(b(), *b_->vault, vault::SecretString(password));
        EXPECT_TRUE(checked) << checked.error().debug();
        // Filled in member order: the "before" values are read here, while the empty braces stand
        // for the result, the log and the "after" values set later.
        Outcome outcome{{}, {}, item_code(*b_, code_item_), {}, device_code(b()), {}};
        const std::filesystem::path database = b_->dir / "vault.sqlite";
        if (items) {
            // A write to `items` can be an insert or an update, so each gets a trigger that aborts
            // it. The names become refuse_INSERT and refuse_UPDATE, which the DROP statements
            // below rely on.
            for (const char* change : {"INSERT", "UPDATE"}) {
                vault::testing::raw_exec(database, std::string("CREATE TRIGGER refuse_") + change +
                                                       " BEFORE " + change +
                                                       " ON items BEGIN SELECT RAISE(ABORT, "
                                                       "'refused'); END");
            }
        } else {
            sealer_->refuse = true;
        }
        // Drops the requests of the sync round, so the PUT counted below belongs to this call.
        server_->clear_requests();
        CaptureStderr();
        outcome.result = run(*b_, [&] {
            return new_recovery_code_call(b(), b_->vault, checked.value_or(nullptr), true);
        });
        outcome.log = GetCapturedStderr();
        // The refusals are lifted before the "after" values are read and before the tests go on
        // using the fixture.
        sealer_->refuse = false;
        if (items) {
            vault::testing::raw_exec(database, "DROP TRIGGER refuse_INSERT");
            vault::testing::raw_exec(database, "DROP TRIGGER refuse_UPDATE");
        }
        outcome.item_after = item_code(*b_, code_item_);
        outcome.device_after = device_code(b());
        // A failed local write does not send the code to the server a second time.
        EXPECT_EQ(paths_of("PUT", "/v1/account/recovery-code").size(), 1u);
        // Both kinds of refused write end in the same error; only the log line tells them apart.
        EXPECT_EQ(outcome.result.error(),
                  sync::AccountErrorKind(sync::AccountErrorKind::Server{"code_unconfirmed"}));
        EXPECT_EQ(std::count(outcome.log.begin(), outcome.log.end(), '\n'), 1) << outcome.log;
        return outcome;
    }

    // Made together with the fixture object, so it exists before gtest calls SetUp.
    std::shared_ptr<NewKeysRefused> sealer_ = std::make_shared<NewKeysRefused>();
};

TEST_F(NewCodeNotWrittenTest, ItemsRefusedAfterTheServerTookTheCodeAreUnconfirmed) {
    const Outcome outcome = renew_on_b(true);
    EXPECT_TRUE(outcome.log.starts_with("vorlamen: the new recovery code was not saved: "))
        << outcome.log;
    // The items keep the old code; device.json holds the one the server took.
    EXPECT_EQ(outcome.item_after, outcome.item_before);
    // The refused item write does not keep device.json from being written, so the code the server
    // took survives in one place.
    ASSERT_NE(outcome.device_after, outcome.device_before);
    auto taken = vault::parse_recovery_code(outcome.device_after);
    ASSERT_TRUE(taken);
    EXPECT_TRUE(recovery_takes(*taken));
}

TEST_F(NewCodeNotWrittenTest, DeviceSecretsRefusedAfterTheServerTookTheCodeAreUnconfirmed) {
    const Outcome outcome = renew_on_b(false);
    EXPECT_TRUE(
        outcome.log.starts_with("vorlamen: the new recovery code was not saved on this device: "))
        << outcome.log;
    // device.json is untouched; the items hold the code the server took.
    EXPECT_EQ(outcome.device_after, outcome.device_before);
    // The mirror case: the item write goes through although device.json could not be written.
    ASSERT_NE(outcome.item_after, outcome.item_before);
    auto taken = vault::parse_recovery_code(outcome.item_after);
    ASSERT_TRUE(taken);
    EXPECT_TRUE(recovery_takes(*taken));
    EXPECT_FALSE(recovery_takes(a_.account->recovery_secret));
}

}  // namespace
}  // namespace vorlamen::account::keepers::testing
