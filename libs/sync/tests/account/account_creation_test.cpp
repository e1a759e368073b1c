/*
 * Tests how the keys of a new account are made and how the account is registered with the dev
 * server. make_new_account_keys draws the random parts and derives the rest, and register_account
 * hands the secrets to a keeper before it sends anything. The tests then check the keeper against
 * the outcome: a refusal by the server makes it forget, while a lost or mismatched answer leaves
 * the secrets kept and marks the error as unconfirmed, since the account may exist. Tests that
 * register against the server's own logic first need a checked code from code_for().
 */
#include "sync/account/account_creation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/testing/fake_random.h"
#include "sync/account/sign_in.h"
#include "sync/testing/dev_server_fixture.h"
#include "sync/testing/memory_sealer.h"
#include "vault/base/item_id.h"
#include "vault/crypto/keyset.h"
#include "vault/crypto/public_key.h"
#include "vault/crypto/statements.h"
#include "vault/store/unlock.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::sync::testing {
namespace {

const std::string password = "amber-glacier-teapot-58";
// The values are memory in KiB, iterations and parallelism, in that order.
constexpr NewPasswordCost test_cost{19456, 2, 1};

TEST(MakeNewAccountKeys, DrawsIdKeyAndSaltThenDerives) {
    auto made = make_new_account_keys(vault::SecretString(password), test_cost);
    ASSERT_TRUE(made) << made.error().debug();
    // The id must be a version 4 UUID: the upper half of byte 6 is 4, and the top two bits of byte
    // 8 are 10. A byte 8 of 0xA7, for example, gives 0x80 under the mask 0xc0.
    EXPECT_EQ(made->account_id[6] >> 4, 4);
    EXPECT_EQ(made->account_id[8] & 0xc0, 0x80);
    EXPECT_EQ(made->secret_key.size(), vault::secret_key_bytes);
    EXPECT_EQ(made->kdf.memory_kib, test_cost.memory_kib);
    EXPECT_EQ(made->kdf.iterations, test_cost.iterations);
    EXPECT_EQ(made->kdf.parallelism, test_cost.parallelism);
    // The keys are those of the password under the drawn Secret Key, salt and id.
    auto again = vault::derive_account_keys(password, made->kdf,
                                            std::span<const std::uint8_t, vault::secret_key_bytes>(
                                                made->secret_key.data(), vault::secret_key_bytes),
                                            made->account_id);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->unlock_key, made->keys.unlock_key);
    // The signing keys are compared by their public halves, which match when the private ones do.
    EXPECT_EQ(again->login_key.public_key(), made->keys.login_key.public_key());
    EXPECT_EQ(made->keyset.encryption_secret.size(), vault::key_bytes);
}

// The random source fails after good_bytes bytes, which picks the draw that breaks. The id, the
// Secret Key and the salt take 16 bytes each, so 32 good bytes cover the first two and fail at the
// salt, and 48 fail at the keyset. The last row has bytes to spare, so its error can come from the
// cost alone.
TEST(MakeNewAccountKeys, RefusesAFailingGeneratorAndABadCost) {
    struct Row {
        const char* name;
        std::size_t good_bytes;
        NewPasswordCost cost;
        vault::VaultErrorKind expected;
    };
    const Row rows[] = {
        {"no account id", 0, test_cost, vault::VaultErrorKind::Random},
        {"no Secret Key", 16, test_cost, vault::VaultErrorKind::Random},
        {"no salt", 32, test_cost, vault::VaultErrorKind::Random},
        {"no keyset", 48, test_cost, vault::VaultErrorKind::Random},
        {"parallelism 65", 1024, {19456, 2, 65}, vault::VaultErrorKind::InvalidKdfParams},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        platform::testing::FailingRandom random(row.good_bytes);
        auto made = make_new_account_keys(vault::SecretString(password), row.cost, random);
        ASSERT_FALSE(made);
        const auto* vault_error = made.error().get_if<vault::VaultError>();
        // get_if gives null when the error is of another kind, so the test has to stop before the
        // dereference.
        ASSERT_NE(vault_error, nullptr) << made.error().debug();
        EXPECT_EQ(*vault_error, row.expected);
    }
}

// A keeper that records what it was handed, and can refuse.
class RecordingKeeper final : public CompletionKeeper {
  public:
    // Records everything before it decides to refuse, so kept also counts a refused call.
    std::expected<void, ClientError> keep(const PendingCompletion& pending) override {
        ++kept;
        salt = pending.salt;
        account_id = pending.account_id;
        version = pending.keyset_version;
        // pending is const, so its secrets cannot be moved out and new buffers are built from
        // their spans.
        secret_key = vault::SecretBytes(pending.secret_key.span());
        recovery_secret = vault::SecretBytes(pending.recovery_secret.span());
        if (refuse) {
            return std::unexpected(ClientError(vault::VaultError(vault::VaultErrorKind::Random)));
        }
        return {};
    }
    // Only counts. The recorded values stay, so a test can still compare them after a refusal.
    void forget() noexcept override { ++forgotten; }

    bool refuse = false;
    int kept = 0;
    int forgotten = 0;
    std::array<std::uint8_t, vault::kdf_salt_bytes> salt{};
    vault::IdBytes account_id{};
    std::uint64_t version = 0;
    vault::SecretBytes secret_key;
    vault::SecretBytes recovery_secret;
};

class RegisterAccountTest : public DevServerClientTest {
  protected:
    // A checked sign-up code for `email`.
    std::string code_for(const std::string& email) {
        // Asks the server to issue a code, reads it through the test interface in place of a
        // mailbox, and has it checked, which makes it ready for registration.
        EXPECT_TRUE(
            post_json_unit(*api_, "v1/auth/email-codes", email_code_body(email, "en", false)));
        std::string code = server_->email_code(email);
        EXPECT_TRUE(
            post_json_unit(*api_, "v1/auth/email-codes/check", email_code_check_body(email, code)));
        // Drops the two requests made here, so the log a test reads starts with its own.
        server_->clear_requests();
        return code;
    }

    std::expected<JoinedAccount, CompletionError> register_new(const std::string& email,
                                                               const std::string& code) {
        auto keys = make_new_account_keys(vault::SecretString(password), test_cost);
        EXPECT_TRUE(keys);
        // The id is saved before the keys are moved into register_account, because it cannot be
        // read from them afterwards.
        account_id_ = keys->account_id;
        return register_account(*api_, std::move(*keys), NewAccountRequest{email, code, "en"},
                                device_, keeper_);
    }

    // The requests of POST "/v1/account" in the log.
    std::vector<nlohmann::json> creations() {
        std::vector<nlohmann::json> found;
        for (const auto& request : server_->requests()) {
            if (request["method"] == "POST" && request["path"] == "/v1/account") {
                found.push_back(request);
            }
        }
        return found;
    }

    // A device of its own for each test: the server ties a device to one account.
    static vault::SigningKey random_key() {
        std::array<std::uint8_t, vault::signing_seed_bytes> seed{};
        EXPECT_TRUE(platform::random_bytes(seed));
        return vault::SigningKey::from_seed(seed);
    }
    // Must stay declared before device_: members are initialised in the order of declaration, and
    // device_ reads the public key from this one. GoogleTest builds a new fixture object for each
    // test, so each gets a new key and device id.
    vault::SigningKey device_key_ = random_key();
    JoiningDevice device_{vault::new_item_id().bytes(), "box", "linux", device_key_.public_key()};
    RecordingKeeper keeper_;
    vault::IdBytes account_id_{};
};

TEST_F(RegisterAccountTest, RegistersWhatWasMadeAndKeepsItFirst) {
    const std::string email = "maker@example.com";
    auto joined = register_new(email, code_for(email));
    ASSERT_TRUE(joined) << joined.error().error.debug();

    // The body's keys in their order, with the device as given and no "osVersion".
    const auto sent = creations();
    ASSERT_EQ(sent.size(), 1u);
    // The ordered type keeps the keys as they were sent. Plain nlohmann::json would sort them and
    // hide a change of order.
    const auto body = nlohmann::ordered_json::parse(sent[0]["body"].get<std::string>());
    std::vector<std::string> keys;
    for (const auto& [key, value] : body.items()) {
        keys.push_back(key);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"email", "code", "locale", "accountId", "kdf",
                                              "loginPublicKey", "loginKeySignature", "keyset",
                                              "encryptionPublicKey", "signingPublicKey",
                                              "identitySignature", "device", "recovery"}));
    EXPECT_EQ(body["kdf"]["memoryKib"], 19456);
    EXPECT_EQ(body["device"]["name"], "box");
    EXPECT_EQ(body["device"]["platform"], "linux");
    EXPECT_FALSE(body["device"].contains("osVersion"));

    // Kept once, before the request, with what the server now holds.
    EXPECT_EQ(keeper_.kept, 1);
    EXPECT_EQ(keeper_.forgotten, 0);
    EXPECT_EQ(keeper_.version, 1u);
    EXPECT_EQ(keeper_.account_id, account_id_);
    // Comparing with the server's own record shows that the keeper got the salt that was
    // registered, and not just one that the client made.
    const nlohmann::json stored = server_->stored_account(email);
    EXPECT_EQ(base64_json_value(keeper_.salt), stored["salt"]);
    // The caller gets the same Secret Key that was kept.
    EXPECT_EQ(keeper_.secret_key, joined->secret_key);

    EXPECT_EQ(joined->account_row.id, account_id_);
    EXPECT_EQ(joined->account_row.device_id, device_.id);
    EXPECT_EQ(joined->account_row.email, email);
    // Shows that the returned row and unlock key belong together: the key opens the keyset stored
    // in the row.
    EXPECT_TRUE(vault::unlock_keyset(joined->account_row,
                                     vault::KeyView(joined->unlock_key.data(), vault::key_bytes)));
    EXPECT_FALSE(joined->session.token.empty());
}

// Separates the two kinds of failure. A refusal means that no account was made, so the kept
// secrets can go. A lost answer leaves that open, so they must stay.
TEST_F(RegisterAccountTest, ARefusalForgetsAndNoAnswerKeeps) {
    {
        SCOPED_TRACE("a wrong code");
        // No code was requested for this address, so the server refuses whatever is sent. The
        // keeper is still called first, which is why both counters reach 1.
        auto refused = register_new("wrong-code@example.com", "000000");
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().error.get_if<ClientError::Api>()->code, "invalid_code");
        EXPECT_FALSE(refused.error().unconfirmed);
        EXPECT_EQ(keeper_.kept, 1);
        EXPECT_EQ(keeper_.forgotten, 1);
    }
    {
        SCOPED_TRACE("an applied registration whose answer is lost");
        const std::string email = "lost@example.com";
        const std::string code = code_for(email);
        // The HTTP client may send the request again on a new connection: both answers are lost.
        server_->drop_answer("POST", "/v1/account", 2);
        auto lost = register_new(email, code);
        // A count of 0 ends the dropping, in case the client sent its request once and one drop is
        // left over.
        server_->drop_answer("POST", "/v1/account", 0);
        ASSERT_FALSE(lost);
        EXPECT_TRUE(lost.error().error.is<ClientError::Network>()) << lost.error().error.debug();
        EXPECT_TRUE(lost.error().unconfirmed);
        // The keeper is shared with the block above, so a count still at 1 means that forget() was
        // not called again.
        EXPECT_EQ(keeper_.forgotten, 1);
        // The server holds the account with the kept salt.
        EXPECT_EQ(server_->stored_account(email)["salt"], base64_json_value(keeper_.salt));
    }
}

// If the secrets cannot be kept, nothing may be sent: an account could otherwise exist whose
// secrets were never stored. With no request made, the outcome is certain and the error is not
// unconfirmed.
TEST_F(RegisterAccountTest, AKeeperThatFailsStopsTheRequest) {
    keeper_.refuse = true;
    const std::string email = "unkept@example.com";
    auto unkept = register_new(email, code_for(email));
    ASSERT_FALSE(unkept);
    EXPECT_FALSE(unkept.error().unconfirmed);
    // code_for() cleared the log before registration began, so an empty list speaks for this
    // attempt alone.
    EXPECT_TRUE(creations().empty());
}

// A signed-in answer naming the account of `keys` with `keyset` as its sealed keyset.
nlohmann::json answer_for(const NewAccountKeys& keys, const std::string& email,
                          const vault::SealedBox& keyset) {
    // The keyset holds the secret half, while the answer reports the public one, so it is derived
    // here.
    const vault::PublicKey encryption = vault::x25519_public_key(
        vault::KeyView(keys.keyset.encryption_secret.data(), vault::key_bytes));
    nlohmann::ordered_json account = {
        {"id", uuid_json_value(keys.account_id)},
        {"email", email},
        {"locale", "en"},
        {"kdf", kdf_json(keys.kdf)},
        {"keysetVersion", 1},
        {"keyset", base64_json_value(keyset.to_blob())},
        {"identityEpoch", 1},
        {"encryptionPublicKey", base64_json_value(encryption)},
        {"signingPublicKey", base64_json_value(keys.keyset.signing_key.public_key())},
        {"identitySignature",
         base64_json_value(vault::sign_identity(keys.keyset, keys.account_id))}};
    // The account is built as ordered JSON, and the trip through text turns it into the plain type
    // that the outer object uses.
    return {{"session", {{"token", "scripted"}, {"expiresAt", "2030-01-01T00:00:00Z"}}},
            {"account", nlohmann::json::parse(account.dump())}};
}

// A 200 counts only if it describes the account that was sent. In the first row it names another
// account, and in the second the right account with a different sealed keyset. Both must fail as
// invalid responses.
TEST_F(RegisterAccountTest, AnAnswerForOtherKeysIsRefusedAndStaysKept) {
    struct Row {
        const char* name;
        bool other_account;  // else the same account under a keyset sealed again
    };
    const Row rows[] = {{"another account", true}, {"another keyset", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share the fixture, so a new keeper puts the counters back to 0 and the checks
        // below hold for each row.
        keeper_ = RecordingKeeper();
        const std::string email = "echo@example.com";
        auto keys = make_new_account_keys(vault::SecretString(password), test_cost);
        auto other = make_new_account_keys(vault::SecretString(password), test_cost);
        ASSERT_TRUE(keys && other);
        // A reference into keys or other, so all use of it has to come before keys is moved into
        // register_account.
        const NewAccountKeys& named = row.other_account ? *other : *keys;
        // Sealing the same keyset again gives a box that differs from the one register_account
        // sends, which is all that the second row relies on.
        auto resealed = vault::seal_keyset(
            named.keyset, vault::KeyView(named.keys.unlock_key.data(), vault::key_bytes),
            named.account_id, 1);
        ASSERT_TRUE(resealed);
        server_->script("POST", "/v1/account",
                        nlohmann::json::array(
                            {{{"status", 200}, {"body", answer_for(named, email, *resealed)}}}));
        // No code was requested for this address. The scripted answer takes the place of the
        // server's own check, so the code does not matter.
        auto joined = register_account(*api_, std::move(*keys),
                                       NewAccountRequest{email, "123456", "en"}, device_, keeper_);
        ASSERT_FALSE(joined);
        EXPECT_EQ(joined.error().error, ClientError(ClientError::InvalidResponse{}));
        // The server did answer with success, so an account may exist. The error says so, and the
        // secrets stay kept with no call to forget().
        EXPECT_TRUE(joined.error().unconfirmed);
        EXPECT_EQ(keeper_.kept, 1);
        EXPECT_EQ(keeper_.forgotten, 0);
    }
}

}  // namespace
}  // namespace vorlamen::sync::testing
