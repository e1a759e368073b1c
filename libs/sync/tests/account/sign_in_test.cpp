// Sign-up, sign-in and session renewal against the dev server, and the sign-in rules.

#include "sync/account/sign_in.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/testing/fake_random.h"
#include "sync/account/account_changes.h"
#include "sync/testing/account_flows.h"
#include "sync/testing/dev_server_fixture.h"
#include "vault/base/encoding.h"
#include "vault/base/item_id.h"
#include "vault/crypto/statements.h"
#include "vault/store/unlock.h"
#include "vault/store/vault_store.h"

namespace vorlamen::sync {
namespace {

using Json = nlohmann::ordered_json;
using testing::Account;
using testing::Device;
using testing::DevServerClientTest;

class SignInTest : public DevServerClientTest {
  protected:
    // Makes an account through the API or ends the process. ADD_FAILURE only records the failure
    // and a gtest ASSERT cannot be used in a function that returns a value, so without the abort
    // the code would go on to dereference an empty result.
    Account create(const std::string& email) {
        auto account = testing::create_account(*api_, *server_, email, "correct horse");
        if (!account) {
            ADD_FAILURE() << account.error().debug();
            std::abort();
        }
        return std::move(*account);
    }
};

TEST_F(SignInTest, AnAccountMadeHereSignsInOnASecondDeviceAndOpensItsVault) {
    const Account account = create("ana@example.test");
    // Sign-up hands back the account as the server sent it; check_account turns that into the
    // checked form that the rest of the test compares against. A new account starts at keyset
    // version 1 and identity epoch 1.
    auto created = check_account(account.signed_in.account);
    ASSERT_TRUE(created) << created.error().debug();
    EXPECT_EQ(created->keyset_version, 1u);
    EXPECT_EQ(created->identity_epoch, 1u);
    EXPECT_EQ(created->kdf, account.kdf);

    const Device second = Device::make();
    auto signed_in = testing::sign_in(*api_, account, "correct horse", second);
    ASSERT_TRUE(signed_in) << signed_in.error().debug();
    EXPECT_FALSE(signed_in->session.token.empty());
    // Both devices must end up with the same account, keyset and public keys included, or a vault
    // opened on one would not match the other.
    EXPECT_EQ(signed_in->account, *created);

    // The row joins the server's account with a local fact, the id of the device it is stored on.
    // That is why device_id is the second device's and not the one that signed up.
    const vault::AccountRow row = account_row_from_server(signed_in->account, second.id);
    EXPECT_EQ(row.id, account.id);
    EXPECT_EQ(row.email, "ana@example.test");
    EXPECT_EQ(row.device_id, second.id);
    EXPECT_EQ(row.kdf, account.kdf);
    EXPECT_EQ(row.keyset_version, 1u);
    EXPECT_EQ(row.keyset, created->keyset);
    EXPECT_EQ(row.encryption_public_key, created->encryption_public_key);
    EXPECT_EQ(row.signing_public_key, created->signing_public_key);

    // The process id keeps test processes that run side by side apart. A file left by an earlier
    // process with the same id is removed before create_vault_file runs.
    const auto dir =
        std::filesystem::temp_directory_path() / ("vorlamen-sync-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto path = dir / "vault.sqlite";
    std::filesystem::remove(path);
    ASSERT_TRUE(vault::create_vault_file(path));
    auto store = vault::finish_create(
        vault::VaultStore::create(path, row, std::move(signed_in->keyset)), path);
    ASSERT_TRUE(store) << store.error().debug();
    // Locked first, so that the unlock has to work from the key alone and not find the store
    // already open.
    store->lock();
    // Only the keyset was moved out of signed_in above, so its unlock_key can still be read here.
    const vault::KeyView unlock_key(signed_in->unlock_key.data(), vault::key_bytes);
    EXPECT_TRUE(vault::unlock_account(*store, unlock_key));
    // Opening from the path again shows that the row and the sealed keyset reached the file, and
    // do not just live in the first store object.
    auto reopened = vault::VaultStore::open(path);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->account(), row);
    EXPECT_TRUE(vault::unlock_account(*reopened, unlock_key));
    std::filesystem::remove_all(dir);
}

TEST_F(SignInTest, WrongPasswordAndEmptyAnswersAreRefused) {
    const Account account = create("bea@example.test");
    auto wrong = testing::sign_in(*api_, account, "wrong horse", Device::make());
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error(), ClientError(ClientError::Api{401, "invalid_credentials"}));

    // The password is right this time, so the refusal can only come from the scripted answer. A
    // 204 carries no body, hence no session to read, and sign-in must report that as an invalid
    // response instead of a success.
    server_->script("POST", "/v1/auth/login", {{{"status", 204}}});
    auto empty = testing::sign_in(*api_, account, "correct horse", Device::make());
    ASSERT_FALSE(empty);
    EXPECT_TRUE(empty.error().is<ClientError::InvalidResponse>()) << empty.error().debug();

    auto unknown = prelogin(*api_, "nobody@example.test");
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error(), ClientError(ClientError::Api{404, "not_found"}));
}

// Two steps can refuse an answer: prelogin itself, then check_kdf_strength against the minimum the
// client carries. Each row names the error expected from whichever refuses first. The limits are
// inclusive: 19456 KiB with 2 passes and 1 lane is accepted, while 19455 KiB, 1 pass or 0 lanes is
// WeakKdf.
TEST_F(SignInTest, PreloginAndTheWeakParameterRule) {
    struct Row {
        const char* name;
        const char* salt;  // base64url
        std::uint32_t memory_kib, iterations, parallelism;
        std::string expected;
    };
    // Unpadded base64url holds 6 bits per character, so these 22 characters are 132 bits, or 16
    // whole bytes. The 20 and 23 characters in the last two rows give 15 and 17 bytes, one to
    // either side of the accepted length.
    const std::string sixteen = "AAECAwQFBgcICQoLDA0ODw";
    const std::vector<Row> rows = {
        {"at the minimum", sixteen.c_str(), 19456, 2, 1, "ok"},
        {"above it", sixteen.c_str(), 65536, 3, 4, "ok"},
        {"one KiB too little", sixteen.c_str(), 19455, 2, 1, "WeakKdf"},
        {"one pass", sixteen.c_str(), 19456, 1, 1, "WeakKdf"},
        {"no lanes", sixteen.c_str(), 19456, 2, 0, "WeakKdf"},
        {"15-byte salt", "AAECAwQFBgcICQoLDA0O", 19456, 2, 1, "InvalidResponse"},
        {"17-byte salt", "AAECAwQFBgcICQoLDA0ODxA", 19456, 2, 1, "InvalidResponse"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Json answer = {{"accountId", "0a1b2c3d-4e5f-4071-8293-a4b5c6d7e8f9"},
                       {"kdf",
                        {{"salt", row.salt},
                         {"memoryKib", row.memory_kib},
                         {"iterations", row.iterations},
                         {"parallelism", row.parallelism}}}};
        server_->script("POST", "/v1/auth/prelogin", {{{"status", 200}, {"body", answer}}});
        auto pre = prelogin(*api_, "any@example.test");
        std::string result = pre ? "ok" : pre.error().debug();
        // Without a parsed answer there are no parameters to judge, so the strength check is
        // skipped and the prelogin error stands as the result.
        if (pre) {
            EXPECT_EQ(pre->kdf.memory_kib, row.memory_kib);
            auto strong = check_kdf_strength(pre->kdf, api_->kdf_minimum());
            result = strong ? "ok" : strong.error().debug();
        }
        EXPECT_EQ(result, row.expected);
    }
    // This test makes no account, so the first logged request is the first row's prelogin.
    // Comparing the whole body shows that nothing but the email is sent at this stage.
    const auto log = server_->requests();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0]["body"], R"({"email":"any@example.test"})");
}

TEST_F(SignInTest, SessionRenewalAndItsChallenges) {
    const Account account = create("caio@example.test");
    const std::string first_token(account.signed_in.session.token.view());
    auto renewed = testing::renew_session(*api_, account.id, account.device);
    ASSERT_TRUE(renewed) << renewed.error().debug();
    // Renewal must issue a new token, not hand the old one back.
    EXPECT_NE(renewed->session.token.view(), first_token);
    auto checked = check_account(std::move(renewed->account));
    ASSERT_TRUE(checked);
    EXPECT_TRUE(check_same_account(*checked, account.id));

    // An answer naming another account is not this account's session.
    const Account other = create("davi@example.test");
    // The other account's genuine JSON goes into the scripted answer, so it is well formed
    // throughout and wrong only in whose account it is.
    auto other_account = send_json(*api_, Method::Get, "v1/account",
                                   other.signed_in.session.token.view(), std::nullopt);
    ASSERT_TRUE(other_account);
    server_->script(
        "POST", "/v1/auth/sessions",
        {{{"status", 200},
          {"body",
           {{"session", {{"token", "t"}, {"expiresAt", "e"}}}, {"account", *other_account}}}}});
    // Both renew_session and check_account accept the foreign answer; only check_same_account
    // catches it. Code that renews a session therefore has to make that last check itself before
    // using the account.
    auto foreign = testing::renew_session(*api_, account.id, account.device);
    ASSERT_TRUE(foreign) << foreign.error().debug();
    auto foreign_account = check_account(std::move(foreign->account));
    ASSERT_TRUE(foreign_account);
    EXPECT_EQ(check_same_account(*foreign_account, account.id).error(),
              ClientError(ClientError::InvalidResponse{}));
}

TEST_F(SignInTest, ChallengesAreOneTimeAndBoundToPurposeAndSubject) {
    const Account account = create("elis@example.test");
    const Device stranger = Device::make();
    // Signs the challenge together with the account id and device id, then posts it for a session.
    // Each call below passes the account's own device, so the signature is good every time and a
    // refusal comes down to the challenge.
    const auto send = [&](const vault::Bytes& challenge, const Device& device) {
        const vault::Signature signature = vault::sign_statement(
            device.key, vault::device_session_transcript(challenge, account.id, device.id));
        auto answer = post_for_session(
            *api_, "v1/auth/sessions",
            session_body(account.id, device.id, challenge, signature, std::nullopt));
        return answer ? std::string("ok") : answer.error().debug();
    };
    // Every kind of bad challenge gets this same answer, so the caller cannot tell which rule it
    // broke.
    const std::string refused = R"(Api { status: 401, code: "invalid_credentials" })";
    auto session_challenge =
        post_json(*api_, "v1/auth/challenges", session_challenge_body(account.device.id));
    ASSERT_TRUE(session_challenge);
    // The first use succeeds and spends the challenge, so the identical request right after it is
    // refused.
    EXPECT_EQ(send(*session_challenge, account.device), "ok");
    EXPECT_EQ(send(*session_challenge, account.device), refused);

    // Issued for the same account but for login, so it does not count for a device session.
    auto login_challenge =
        post_json(*api_, "v1/auth/challenges", login_challenge_body(account.email));
    ASSERT_TRUE(login_challenge);
    EXPECT_EQ(send(*login_challenge, account.device), refused);

    // Right purpose, wrong subject: the challenge was issued for the stranger's device id and is
    // presented by the account's device.
    auto strangers = post_json(*api_, "v1/auth/challenges", session_challenge_body(stranger.id));
    ASSERT_TRUE(strangers);
    EXPECT_EQ(send(*strangers, account.device), refused);

    auto recovery = request_challenge(*api_, account.email);
    ASSERT_TRUE(recovery);
    EXPECT_EQ(send(*recovery, account.device), refused);

    Json other_purpose = {{"purpose", "other"}, {"email", account.email}};
    EXPECT_EQ(post_json(*api_, "v1/auth/challenges", other_purpose).error(),
              ClientError(ClientError::Api{400, "invalid_request"}));
}

TEST_F(SignInTest, ARemovedDeviceCannotRenewItsSession) {
    const Account account = create("fabi@example.test");
    const Device second = Device::make();
    auto second_signed_in = testing::sign_in(*api_, account, "correct horse", second);
    ASSERT_TRUE(second_signed_in) << second_signed_in.error().debug();
    // Renewal works before the removal, so the later refusal can be put down to the removal.
    ASSERT_TRUE(testing::renew_session(*api_, account.id, second));

    // Only the two ids are filled in; reauthenticate is given the login key separately.
    vault::AccountRow row;
    row.id = account.id;
    row.device_id = account.device.id;
    const auto keys = testing::account_keys(account, "correct horse", account.kdf);
    const std::string_view token = account.signed_in.session.token.view();
    // A valid session alone may not delete a device. After reauthenticate the same token is
    // enough, so the proof is remembered for the session and no new token is needed. The order of
    // these three calls is the point.
    ASSERT_EQ(delete_device(*api_, token, second.id).error(),
              ClientError(ClientError::Api{403, "reauth_required"}));
    ASSERT_TRUE(reauthenticate(*api_, token, row, keys.login_key));
    ASSERT_TRUE(delete_device(*api_, token, second.id));

    // Removal cuts off both ways in: the device key can no longer obtain a session, and the token
    // issued earlier stops working at once. The device that did the removing is unaffected.
    EXPECT_EQ(testing::renew_session(*api_, account.id, second).error(),
              ClientError(ClientError::Api{401, "device_revoked"}));
    EXPECT_EQ(fetch_account(*api_, second_signed_in->session.token.view()).error(),
              ClientError(ClientError::Api{401, "device_revoked"}));
    EXPECT_TRUE(testing::renew_session(*api_, account.id, account.device));
}

TEST(SignInBodies, DeviceAndSessionBodiesLeaveOutAnUnknownOsVersion) {
    const Device device = Device::make();
    const Json without = device.json();
    std::vector<std::string> keys;
    for (const auto& [key, value] : without.items()) {
        keys.push_back(key);
    }
    // ordered_json keeps insertion order, so this list fixes the order of the fields as well as
    // their names. For the same reason back() below is the field added last, the OS version.
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "platform", "publicKey"}));
    EXPECT_EQ(without["id"], uuid_text(device.id));
    EXPECT_EQ(device.json("Debian 12").back(), "Debian 12");

    // session_body only builds JSON and does not verify anything, so a blank signature will do.
    const vault::Signature signature{};
    const Json session = session_body(device.id, device.id, vault::Bytes{1}, signature, {});
    EXPECT_FALSE(session.contains("osVersion"));
    EXPECT_EQ(session_body(device.id, device.id, {}, signature, "Debian 12").back(), "Debian 12");
    EXPECT_EQ(email_code_body("a@b", "en", true).dump(),
              R"({"email":"a@b","locale":"en","purpose":"recovery"})");
}

TEST(RecoveryKeys, MadeFromFreshRandomAndVerifiable) {
    auto keyset = vault::new_keyset();
    ASSERT_TRUE(keyset);
    const vault::IdBytes account_id = vault::new_item_id().bytes();
    // The 3 is bound into both the signed statement and the sealed keyset, so the checks below
    // have to pass the same number.
    auto keys = make_recovery_keys(*keyset, account_id, 3);
    ASSERT_TRUE(keys);
    EXPECT_EQ(keys->recovery_secret.size(), 16u);
    EXPECT_TRUE(vault::verify_statement(
        keys->public_key, vault::recovery_login_key_transcript(account_id, 3, keys->public_key),
        keys->signature));
    // The recovery secret and the account id are all that is needed to derive the unlock key
    // again, which is what lets the keyset be opened without the password.
    const vault::AccountKeys derived = vault::derive_recovery_keys(
        std::span<const std::uint8_t, 16>(keys->recovery_secret.data(), 16), account_id);
    auto sealed = vault::split_sealed(keys->keyset);
    ASSERT_TRUE(sealed);
    EXPECT_TRUE(vault::open_recovery_keyset(*sealed, vault::KeyView(derived.unlock_key.data(), 32),
                                            account_id, 3));
    EXPECT_EQ(recovery_keyset_json(*keys).begin().key(), "publicKey");

    // With no random bytes to be had, the call must return an error and never keys built from a
    // predictable secret.
    platform::testing::FailingRandom no_random;
    auto failed = make_recovery_keys(*keyset, account_id, 3, no_random);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), vault::VaultErrorKind::Random);
}

}  // namespace
}  // namespace vorlamen::sync
