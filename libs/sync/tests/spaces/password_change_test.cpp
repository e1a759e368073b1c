/*
 * Changes the master password on device A of a two-device account and checks the vault row, the
 * pending keyset and the test server's account after each outcome. A change proves the current
 * password, re-authenticates, sends the new keyset and replaces the local row once the server's
 * answer is known. When that answer is lost, the new keyset stays pending beside the old row until
 * a sync round, a settling call or the next change resolves it. Tests steer these paths by
 * dropping or scripting the server's answers and then read the vault through its lock.
 */
#include "sync/account/password_change.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "sync/account/quick_unlock.h"
#include "sync/spaces/sync_task.h"
#include "sync/testing/two_device_fixture.h"
#include "vault/store/unlock.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::sync::testing {
namespace {

const std::string new_password = "violet-harbour-lantern-93";

// The real derivation, after proving that another thread can take the vault's lock meanwhile:
// a derivation made under the lock would never get past the join.
class WatchingDeriver final : public KeyDeriver {
  public:
    // Must be given the same vault the change works on; watching another one would prove nothing
    // about the lock.
    explicit WatchingDeriver(std::shared_ptr<SharedVault> vault) : vault_(std::move(vault)) {}

    // Each call starts one thread that tries the lock, waits for it to finish and only then
    // derives. With the lock free, one call adds one to both counters.
    std::expected<vault::AccountKeys, vault::VaultError> derive(
        std::string_view password, const vault::KdfParams& params,
        std::span<const std::uint8_t, account_key_bytes> secret_key,
        const vault::IdBytes& account_id) const override {
        std::thread other([this] {
            auto guard = vault_->lock();
            if (guard) {
                ++locked_meanwhile;
            }
        });
        // Joining before the derivation makes the result definite: the other thread has either had
        // the lock by now or this call is still waiting. It also keeps `this` valid for the
        // thread's whole life.
        other.join();
        ++calls;
        // The result comes from the ordinary Argon2 deriver with unchanged arguments, so the keys
        // are the ones the change would get without the watching.
        return argon2_key_deriver().derive(password, params, secret_key, account_id);
    }

    // Mutable because derive() is const, and atomic because locked_meanwhile is raised on the
    // other thread.
    mutable std::atomic<int> calls{0};
    mutable std::atomic<int> locked_meanwhile{0};

  private:
    std::shared_ptr<SharedVault> vault_;
};

class PasswordChangeTest : public TwoDeviceTest {
  protected:
    // Runs the change on the API runtime and blocks until it ends. The callable refers to the
    // passwords and the deriver by reference, which holds only because wait() is part of the same
    // statement.
    std::expected<void, AccountErrorKind> change_on_a(
        const std::string& current, const std::string& next,
        const KeyDeriver& deriver = argon2_key_deriver()) {
        // A copy of the shared pointer, captured by value, so the callable has its own to move
        // from and the fixture's pointer stays set.
        auto vault = a_.local->vault;
        return run_on_api_runtime(a_.local->accounts,
                                  [&, vault]() mutable {
                                      return change_master_password(
                                          a(), std::move(vault), vault::SecretString(current),
                                          vault::SecretString(next), deriver);
                                  })
            .wait();
    }

    // Whether `password` opens the device's own vault row as it stands.
    static std::expected<void, AccountErrorKind> opens(LocalDevice& device,
                                                       const std::string& password) {
        // The unlocked keys are thrown away; callers want only success or the error, which they
        // compare with an expected one.
        auto proof =
            unlock_account_keys(device.service(), *device.vault, vault::SecretString(password));
        if (!proof) {
            return std::unexpected(std::move(proof.error()));
        }
        return {};
    }

    // Returns a copy, so a row taken before a change can be compared with one taken after it, when
    // the lock has long been released.
    static vault::AccountRow row_of(LocalDevice& device) {
        auto guard = device.vault->lock();
        EXPECT_TRUE(guard);
        return guard->store().account();
    }

    static std::optional<vault::PendingKeyset> pending_of(LocalDevice& device) {
        auto guard = device.vault->lock();
        EXPECT_TRUE(guard);
        auto pending = vault::read_pending_keyset(guard->store());
        // The error text is read only when the check fails, because gtest evaluates the streamed
        // part in its failure branch.
        EXPECT_TRUE(pending) << pending.error().debug();
        // Nullopt means that no row is pending, or that reading failed, in which case the check
        // above has already failed the test.
        return pending ? *pending : std::nullopt;
    }

    // The API requests since the log was cleared, without session renewals.
    std::vector<std::string> account_requests() {
        std::vector<std::string> seen;
        for (const auto& request : server_->requests()) {
            const std::string path = request["path"];
            // Whole paths are compared, so /v1/auth/challenges is left out while
            // /v1/auth/challenges/reauth, a step of the change itself, stays in the list.
            if (path != "/v1/auth/sessions" && path != "/v1/auth/challenges") {
                seen.push_back(request["method"].get<std::string>() + " " + path);
            }
        }
        return seen;
    }

    // Asks the server anew at each call, so the result shows its state at that moment and not at
    // the start of the test.
    nlohmann::json stored() { return server_->stored_account(a_.account->email); }

    // The HTTPS client sends a request once more on a new connection when a kept-alive one died
    // before its answer: both sendings lose their answer.
    void lose_keyset_answers() { server_->drop_answer("PUT", "/v1/account/keyset", 2); }
};

TEST_F(PasswordChangeTest, TheNewPasswordAloneOpensAndTheDerivationLeavesTheVaultFree) {
    const vault::AccountRow before = row_of(*a_.local);
    const WatchingDeriver deriver(a_.local->vault);
    auto changed = change_on_a(password, new_password, deriver);
    ASSERT_TRUE(changed) << changed.error().debug();

    // The order matters as well as the set: the re-authentication must be finished before the
    // keyset is sent.
    EXPECT_EQ(account_requests(),
              (std::vector<std::string>{"POST /v1/auth/challenges/reauth", "POST /v1/auth/reauth",
                                        "PUT /v1/account/keyset"}));
    // The current password, then the new one; another thread took the lock during each.
    EXPECT_EQ(deriver.calls, 2);
    EXPECT_EQ(deriver.locked_meanwhile, 2);

    const vault::AccountRow after = row_of(*a_.local);
    // One change moves the version by exactly one, and the fresh salt shows that the new
    // password's key does not reuse the old parameters.
    EXPECT_EQ(after.keyset_version, before.keyset_version + 1);
    EXPECT_NE(after.kdf.salt, before.kdf.salt);
    // 19456 KiB are 19 MiB, a small cost that keeps these tests quick; the full-cost test below
    // expects 1 GiB from a service made without it.
    EXPECT_EQ((std::vector<std::uint32_t>{after.kdf.memory_kib, after.kdf.iterations,
                                          after.kdf.parallelism}),
              (std::vector<std::uint32_t>{19456, 2, 1}));
    // The same public key means the same key pair: a password change closes the existing keys
    // under a new key and does not make new ones.
    EXPECT_EQ(after.encryption_public_key, before.encryption_public_key);
    EXPECT_FALSE(pending_of(*a_.local));
    EXPECT_EQ(stored()["keysetVersion"], after.keyset_version);

    EXPECT_TRUE(opens(*a_.local, new_password));
    // Comparing with std::unexpected checks two things at once: that the call failed, and that it
    // failed with this very error.
    EXPECT_EQ(opens(*a_.local, password), std::unexpected(AccountErrorKind::WrongPassword{}));
    // The reopened file holds the same row, and a new device signs in with the new password.
    {
        // Holding the lock while the second store opens the file keeps users of the shared vault
        // from writing between that read and the comparison.
        auto guard = a_.local->vault->lock();
        ASSERT_TRUE(guard);
        auto reopened = vault::VaultStore::open(a().vault_path());
        ASSERT_TRUE(reopened) << reopened.error().debug();
        EXPECT_EQ(reopened->account(), after);
    }
    auto client = ApiClient::create(server_->url(), std::nullopt);
    ASSERT_TRUE(client);
    // Both sign-ins use a newly made device, so neither can lean on what device A has stored. The
    // account's Secret Key is unchanged by a password change.
    EXPECT_TRUE(sign_in(*client, *a_.account, new_password, Device::make()));
    EXPECT_FALSE(sign_in(*client, *a_.account, password, Device::make()));
}

// A change at the service's own new-password cost, 1 GiB with 2 passes and 4 lanes, on a second
// service over device A's folder: opt-in, with --gtest_also_run_disabled_tests.
TEST_F(PasswordChangeTest, DISABLED_AChangeAtTheFullCostOpensAndSignsIn) {
    AccountServiceParts parts{a().api(), a_.local->dir.path(), a_.local->sealer,
                              std::make_shared<UnsupportedProtector>()};
    parts.hooks = a_.local->hooks;
    // The clock is lent by address. It belongs to device A of the fixture, which outlives this
    // service, a local of the test.
    parts.monotonic = &a_.local->clock;
    auto full = AccountService::create(std::move(parts));
    ASSERT_TRUE(full) << full.error().message();
    auto vault = a_.local->vault;
    auto changed =
        run_on_api_runtime(*full, [&, vault]() mutable {
            // No deriver is passed, so the function's default applies.
            return change_master_password(**full, std::move(vault), vault::SecretString(password),
                                          vault::SecretString(new_password));
        }).wait();
    ASSERT_TRUE(changed) << changed.error().debug();

    const vault::AccountRow after = row_of(*a_.local);
    // 1048576 KiB are 1024 times 1024 KiB, the 1 GiB named above.
    EXPECT_EQ((std::vector<std::uint32_t>{after.kdf.memory_kib, after.kdf.iterations,
                                          after.kdf.parallelism}),
              (std::vector<std::uint32_t>{1048576, 2, 4}));
    EXPECT_EQ(stored()["keysetVersion"], after.keyset_version);
    EXPECT_TRUE(opens(*a_.local, new_password));
    auto client = ApiClient::create(server_->url(), std::nullopt);
    ASSERT_TRUE(client);
    EXPECT_TRUE(sign_in(*client, *a_.account, new_password, Device::make()));
}

// Each row must fail without an account request and without a byte of the vault file changing, so
// a refusal leaves nothing to settle.
TEST_F(PasswordChangeTest, RefusedBeforeAnythingIsSent) {
    struct Row {
        const char* name;
        std::string current;
        std::string next;
        AccountErrorKind expected;
        // Zero shows that the new password is judged before any key is derived; one shows that the
        // current password was tried and that no key was derived for the new one.
        int derivations;
    };
    const Row rows[] = {
        {"nine characters", password, "abcdefgh9", AccountErrorKind::WeakPassword{}, 0},
        {"a common password", password, "password123", AccountErrorKind::WeakPassword{}, 0},
        {"wrong current password", "not the password", new_password,
         AccountErrorKind::WrongPassword{}, 1},
    };
    // The bytes of the file are compared and not just the account row, so a pending row written
    // and left behind would be noticed too.
    const std::string file_before = vault::testing::file_bytes(a().vault_path());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Cleared for each row, since the request list below must show this attempt alone.
        server_->clear_requests();
        const WatchingDeriver deriver(a_.local->vault);
        EXPECT_EQ(change_on_a(row.current, row.next, deriver), std::unexpected(row.expected));
        EXPECT_EQ(deriver.calls, row.derivations);
        EXPECT_EQ(account_requests(), std::vector<std::string>{});
        EXPECT_EQ(vault::testing::file_bytes(a().vault_path()), file_before);
    }
}

// The server applies the change but its answer never arrives, so the client cannot tell success
// from failure and must keep both keysets until it learns which one holds.
TEST_F(PasswordChangeTest, ALostAnswerIsKeptPendingAndSettledLater) {
    const vault::AccountRow before = row_of(*a_.local);
    lose_keyset_answers();
    EXPECT_EQ(change_on_a(password, new_password), std::unexpected(AccountErrorKind::Offline{}));
    // Zero ends the dropping, so that later requests to this path get their answers again.
    server_->drop_answer("PUT", "/v1/account/keyset", 0);

    // The server took it; this device still has its old row and the change pending.
    EXPECT_EQ(stored()["keysetVersion"], before.keyset_version + 1);
    EXPECT_EQ(row_of(*a_.local), before);
    const auto pending = pending_of(*a_.local);
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->keyset_version, before.keyset_version + 1);
    // The old password still opens this device although the server already holds the new keyset,
    // because the local row has not been replaced.
    EXPECT_TRUE(opens(*a_.local, password));

    // A's next round settles it.
    auto round = run_on_api_runtime(a_.local->accounts, [&] {
                     // authorized() supplies the client and the session; the round then works on
                     // the vault that holds the pending row.
                     return authorized(a(), [&](ApiClient client, const ServerSession& session) {
                         return sync_task(client, session, *a_.local->vault, a());
                     });
                 }).wait();
    ASSERT_TRUE(round) << round.error().debug();
    EXPECT_FALSE(pending_of(*a_.local));
    EXPECT_EQ(row_of(*a_.local).keyset_version, before.keyset_version + 1);
    EXPECT_TRUE(opens(*a_.local, new_password));
    // The round has already settled the change, so a direct call finds no work. Dropped or a
    // settled state here would mean that the round had left the row behind.
    EXPECT_EQ(settle_pending_keyset(a(), *a_.local->vault), SettledKeyset::NothingPending);
}

// A clear refusal proves that the server kept its old keyset, so the pending row can go. A 200
// without a readable account proves nothing either way, so the row must stay.
TEST_F(PasswordChangeTest, ARefusalDropsThePendingRowAndABadEchoKeepsIt) {
    struct Row {
        const char* name;
        nlohmann::json answer;
        AccountErrorKind expected;
        bool pending_kept;
    };
    // The order counts: the last row leaves its change pending, and the settling after the loop
    // needs it.
    const Row rows[] = {
        {"refused",
         {{"status", 403}, {"body", {{"error", "forbidden"}}}},
         AccountErrorKind::Server{"forbidden"},
         false},
        {"an answer that is no account",
         {{"status", 200}, {"body", nlohmann::json::object()}},
         AccountErrorKind::Server{"invalid_response"},
         true},
    };
    const vault::AccountRow before = row_of(*a_.local);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // One scripted answer per row, used up by that row's single PUT, so the next row starts
        // with its own.
        server_->script("PUT", "/v1/account/keyset", nlohmann::json::array({row.answer}));
        EXPECT_EQ(change_on_a(password, new_password), std::unexpected(row.expected));
        // In both cases the local row stays untouched, since only a confirmed change may replace
        // it.
        EXPECT_EQ(row_of(*a_.local), before);
        EXPECT_EQ(pending_of(*a_.local).has_value(), row.pending_kept);
        EXPECT_TRUE(opens(*a_.local, password));
    }
    // The scripted answers never reached the server's handler: the pending change is not the
    // server's keyset, so settling drops it.
    EXPECT_EQ(settle_pending_keyset(a(), *a_.local->vault), SettledKeyset::Dropped);
    EXPECT_FALSE(pending_of(*a_.local));
    EXPECT_EQ(row_of(*a_.local), before);
}

// Begins where a lost answer leaves things: the server holds the second password's keyset while
// A's own row still opens with the first.
TEST_F(PasswordChangeTest, AChangeAfterAnUnsettledOneSettlesItFirst) {
    lose_keyset_answers();
    ASSERT_EQ(change_on_a(password, new_password), std::unexpected(AccountErrorKind::Offline{}));
    server_->drop_answer("PUT", "/v1/account/keyset", 0);
    // The earlier change is settled, so the current password is the one it set.
    const std::string third = "quiet-meadow-compass-71";
    // Against A's old row this current password would be wrong. It is accepted because the pending
    // change is settled before the password is proved.
    auto changed = change_on_a(new_password, third);
    ASSERT_TRUE(changed) << changed.error().debug();
    EXPECT_TRUE(opens(*a_.local, third));
    // Both sides must agree again after two changes, the first settled late and the second
    // confirmed at once.
    EXPECT_EQ(stored()["keysetVersion"], row_of(*a_.local).keyset_version);
}

TEST_F(PasswordChangeTest, AChangeSentTwiceIsTakenOnceAndApplied) {
    // The first sending, on the connection the re-authentication used, is applied and its answer
    // lost; the client's second sending meets the version conflict of the change it already made.
    server_->drop_answer("PUT", "/v1/account/keyset", 1);
    const vault::AccountRow before = row_of(*a_.local);
    auto changed = change_on_a(password, new_password);
    server_->drop_answer("PUT", "/v1/account/keyset", 0);
    ASSERT_TRUE(changed) << changed.error().debug();
    int puts = 0;
    for (const auto& request : server_->requests()) {
        // The server's log holds both sendings, also the one whose answer was dropped.
        puts += request["path"] == "/v1/account/keyset" ? 1 : 0;
    }
    EXPECT_EQ(puts, 2);
    // Two requests, yet one step of the version: the conflict met by the second is recognised as
    // the client's own change and not reported as a failure.
    EXPECT_EQ(row_of(*a_.local).keyset_version, before.keyset_version + 1);
    EXPECT_FALSE(pending_of(*a_.local));
    EXPECT_TRUE(opens(*a_.local, new_password));
}

// The first PUT is answered with 401, which makes the call renew its session and send the keyset
// again.
TEST_F(PasswordChangeTest, ARenewedSessionSendsTheSameChangeAgain) {
    server_->script(
        "PUT", "/v1/account/keyset",
        nlohmann::json::array({{{"status", 401}, {"body", {{"error", "unauthorized"}}}}}));
    auto changed = change_on_a(password, new_password);
    ASSERT_TRUE(changed) << changed.error().debug();
    std::vector<std::string> bodies;
    int reauths = 0;
    for (const auto& request : server_->requests()) {
        if (request["path"] == "/v1/account/keyset") {
            bodies.push_back(request["body"]);
        } else if (request["path"] == "/v1/auth/reauth") {
            ++reauths;
        }
    }
    ASSERT_EQ(bodies.size(), 2u);
    // Equal bodies show that the second sending carries the change already prepared, with the same
    // salt and wrapped keys, instead of one made afresh.
    EXPECT_EQ(bodies[0], bodies[1]);
    // The new session has to be re-authenticated as well, hence one re-authentication for each of
    // the two PUTs.
    EXPECT_EQ(reauths, 2);
}

// Device A changes the password and B's vault knows nothing of it until B adopts the server's
// keyset with a password that opens it.
TEST_F(PasswordChangeTest, AnotherDeviceAdoptsTheServersKeyset) {
    ASSERT_TRUE(change_on_a(password, new_password));
    const vault::AccountRow b_before = row_of(*b_);
    EXPECT_EQ(opens(*b_, new_password), std::unexpected(AccountErrorKind::WrongPassword{}));

    // A password that opens neither keyset adopts nothing.
    EXPECT_EQ(adopt_server_keyset(b(), *b_->vault, vault::SecretString("neither of them 12")),
              std::unexpected(AccountErrorKind::WrongPassword{}));
    EXPECT_EQ(row_of(*b_), b_before);

    // The result is the unlock key for the adopted row, so the caller can open the vault with it
    // and need not derive it again.
    auto key = adopt_server_keyset(b(), *b_->vault, vault::SecretString(new_password));
    ASSERT_TRUE(key) << key.error().debug();
    {
        // The block ends the guard before opens() runs, since that call needs the vault for
        // itself.
        auto guard = b_->vault->lock();
        ASSERT_TRUE(guard);
        EXPECT_TRUE(vault::unlock_account(guard->store(), vault::KeyView(key->data(), 32)));
        // B's version is compared with its own earlier row: it makes the same single step as A's.
        EXPECT_EQ(guard->store().account().keyset_version, b_before.keyset_version + 1);
    }
    EXPECT_TRUE(opens(*b_, new_password));
    // After the adoption the old password opens neither B's row nor the server's keyset, so it is
    // refused like any wrong one.
    EXPECT_EQ(adopt_server_keyset(b(), *b_->vault, vault::SecretString(password)),
              std::unexpected(AccountErrorKind::WrongPassword{}));
}

// Writes a good pending row, damages one column by SQL and expects the reader to refuse it, so bad
// parameters never reach a key derivation from this read.
TEST_F(PasswordChangeTest, APendingRowOutsideItsBoundsIsCorrupted) {
    struct Row {
        const char* name;
        vault::Sql update;
    };
    const Row rows[] = {
        {"a salt of 8 bytes", "UPDATE pending_keyset SET salt = zeroblob(8)"},
        {"no lanes", "UPDATE pending_keyset SET kdf_parallelism = 0"},
        {"too little memory", "UPDATE pending_keyset SET kdf_memory_kib = 7"},
        {"a negative version", "UPDATE pending_keyset SET keyset_version = -1"},
    };
    // The lock is held for the whole loop, so the store is used directly here and not through
    // pending_of, which takes the lock itself.
    auto guard = a_.local->vault->lock();
    ASSERT_TRUE(guard);
    vault::VaultStore& store = guard->store();
    vault::PendingKeyset good{store.account().kdf, 2, vault::Bytes(80, 7)};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Written anew for each row, which replaces the damage of the row before. Otherwise a
        // later case could pass because of an earlier column.
        ASSERT_TRUE(vault::keep_pending_keyset(store, good));
        auto kept = vault::read_pending_keyset(store);
        // Reading the row back intact first shows that the refusal below comes from the update and
        // not from the starting values.
        ASSERT_TRUE(kept && *kept == good);
        ASSERT_TRUE(store.conn().execute(row.update));
        auto read = vault::read_pending_keyset(store);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error(), vault::VaultErrorKind::Corrupted);
    }
}

}  // namespace
}  // namespace vorlamen::sync::testing
