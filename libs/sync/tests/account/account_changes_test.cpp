// Re-authentication, account changes and the devices list against the dev server.

#include "sync/account/account_changes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sync/account/devices.h"
#include "sync/testing/account_flows.h"
#include "sync/testing/dev_server_fixture.h"
#include "vault/base/encoding.h"
#include "vault/crypto/keyset.h"
#include "vault/crypto/statements.h"

namespace vorlamen::sync {
namespace {

using Json = nlohmann::ordered_json;
using testing::Account;
using testing::Device;
using testing::DevServerClientTest;

const std::string password = "correct horse";

// Gives each test an account of its own, already signed in, with row_ holding the two ids that
// SetUp fills for re-authentication. The request log starts empty.
class AccountChangesTest : public DevServerClientTest {
  protected:
    void SetUp() override {
        DevServerClientTest::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so without this
        // check the code below would go on to use a server that may not have started.
        if (HasFatalFailure()) {
            return;
        }
        // The counter outlives the fixture object, so tests in one process get different
        // addresses: user1, then user2.
        static int count = 0;
        auto account = testing::create_account(
            *api_, *server_, "user" + std::to_string(++count) + "@example.test", password);
        ASSERT_TRUE(account) << account.error().debug();
        account_.emplace(std::move(*account));
        row_.id = account_->id;
        row_.device_id = account_->device.id;
        // Creating the account sent requests of its own, which would upset the tests that compare
        // the whole log.
        server_->clear_requests();
    }

    std::string_view token() const { return account_->signed_in.session.token.view(); }
    // Derives the key with the account's current KDF settings. A wrong password still gives a
    // well-formed key, and it is the server that refuses its signature.
    vault::SigningKey login_key(std::string_view with = password) const {
        return testing::account_keys(*account_, with, account_->kdf).login_key;
    }
    std::vector<std::string> sent_paths() {
        std::vector<std::string> paths;
        for (const auto& entry : server_->requests()) {
            paths.push_back(entry["method"].get<std::string>() + " " +
                            entry["path"].get<std::string>());
        }
        return paths;
    }

    // A master-password change to `new_password`, as the account service builds it.
    KeysetChange change_to(std::string_view new_password, vault::SigningKey& new_login_key) {
        // The change moves the keyset from version 1 to version 2 under a new salt and iteration
        // count. It carries just the public half of the login key, so the full key goes back
        // through new_login_key, whose earlier value is overwritten.
        KeysetChange change;
        change.kdf = account_->kdf;
        change.kdf.salt.fill(0x5A);
        change.kdf.iterations = 3;
        change.keyset_version = 2;
        const vault::AccountKeys keys = testing::account_keys(*account_, new_password, change.kdf);
        auto old_keys = testing::account_keys(*account_, password, account_->kdf);
        auto created = check_account(account_->signed_in.account);
        // The keyset is opened with the old unlock key at version 1 and sealed with the new one at
        // version 2. Its contents stay the same, so a password change replaces the wrapping and
        // not the keys inside.
        auto keyset = vault::open_keyset(
            created->keyset, vault::KeyView(old_keys.unlock_key.data(), vault::key_bytes),
            account_->id, 1);
        auto sealed = vault::seal_keyset(
            *keyset, vault::KeyView(keys.unlock_key.data(), vault::key_bytes), account_->id, 2);
        change.sealed_keyset = sealed->to_blob();
        change.login_public_key = keys.login_key.public_key();
        // The new key signs the account id, the version and its own public key together. The 2
        // here must equal change.keyset_version, or the statement would speak of another version
        // than the request.
        change.login_key_signature = vault::sign_statement(
            keys.login_key, vault::login_key_transcript(account_->id, 2, change.login_public_key));
        new_login_key = keys.login_key;
        return change;
    }

    std::optional<Account> account_;
    vault::AccountRow row_;
};

// Success may come as a 204 or as a 200 with a JSON object, but a 200 with an empty or broken body
// is an invalid response. An error status keeps the code that the server sent.
TEST_F(AccountChangesTest, ReauthenticationAnswers) {
    struct Row {
        const char* name;
        Json answer;
        std::string expected;
    };
    const std::vector<Row> rows = {
        {"204", {{"status", 204}}, "ok"},
        {"200 {}", {{"status", 200}, {"text", "{}"}}, "ok"},
        {"200 empty", {{"status", 200}, {"text", ""}}, "InvalidResponse"},
        {"200 malformed", {{"status", 200}, {"text", "{"}}, "InvalidResponse"},
        {"401",
         {{"status", 401}, {"body", {{"error", "invalid_credentials"}}}},
         R"(Api { status: 401, code: "invalid_credentials" })"},
    };
    const vault::SigningKey key = login_key();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Just the proof is scripted, so the server answers the challenge request itself.
        // Json::array keeps the single answer wrapped in a list.
        server_->script("POST", "/v1/auth/reauth", Json::array({row.answer}));
        auto proved = reauthenticate(*api_, token(), row_, key);
        EXPECT_EQ(proved ? "ok" : proved.error().debug(), row.expected);
    }
}

// Follows a known challenge through both requests: it must come back unchanged in the proof, and
// the signature must cover its decoded bytes with the account and device ids.
TEST_F(AccountChangesTest, ReauthenticationSignsTheChallengeItWasGiven) {
    server_->script("POST", "/v1/auth/challenges/reauth",
                    {{{"status", 200}, {"body", {{"challenge", "-_8AAQ"}}}}});
    server_->script("POST", "/v1/auth/reauth", {{{"status", 204}}});
    ASSERT_TRUE(reauthenticate(*api_, token(), row_, login_key()));
    const auto log = server_->requests();
    // One request fetches the challenge and the other sends the proof.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0]["body"], "{}");
    const Json proof = Json::parse(log[1]["body"].get<std::string>());
    // Json is the ordered type here, so begin() is the key that came first in the sent text.
    EXPECT_EQ(proof.begin().key(), "challenge");
    EXPECT_EQ(proof["challenge"], "-_8AAQ");
    auto signature = vault::decode_base64url(proof["signature"].get<std::string>());
    ASSERT_TRUE(signature);
    // The decoded form of the scripted challenge. Its text starts with "-" and "_", which exist in
    // the URL alphabet of base64 and not in the standard one, so a mix-up of the two would show
    // here.
    const vault::Bytes challenge{0xFB, 0xFF, 0x00, 0x01};
    EXPECT_TRUE(vault::verify_statement(
        login_key().public_key(),
        vault::reauth_transcript(challenge, account_->id, account_->device.id), *signature));

    // When the challenge itself is refused, its error is returned and no proof is sent, so the log
    // holds a single path.
    server_->clear_requests();
    server_->script("POST", "/v1/auth/challenges/reauth",
                    {{{"status", 401}, {"body", {{"error", "unauthorized"}}}}});
    EXPECT_EQ(reauthenticate(*api_, token(), row_, login_key()).error(),
              ClientError(ClientError::Api{401, "unauthorized"}));
    EXPECT_EQ(sent_paths(), (std::vector<std::string>{"POST /v1/auth/challenges/reauth"}));
}

// Here a 200 must carry JSON null. An empty object is refused, although re-authentication accepts
// one.
TEST_F(AccountChangesTest, DeleteDeviceAnswersAndPath) {
    struct Row {
        const char* name;
        Json answer;
        std::string expected;
    };
    const std::vector<Row> rows = {
        {"204", {{"status", 204}}, "ok"},
        {"200 null", {{"status", 200}, {"text", "null"}}, "ok"},
        {"200 {}", {{"status", 200}, {"text", "{}"}}, "InvalidResponse"},
        {"200 empty", {{"status", 200}, {"text", ""}}, "InvalidResponse"},
    };
    // The path writes these 16 bytes as lowercase hex in groups of 8, 4, 4, 4 and 12 digits, so AB
    // CD EF 01 becomes "abcdef01".
    const vault::IdBytes id{0xAB, 0xCD, 0xEF, 0x01, 0x23, 0x45, 0x47, 0x89,
                            0x8A, 0xBC, 0xDE, 0xF0, 0x12, 0x34, 0x56, 0x78};
    const std::string path = "/v1/devices/abcdef01-2345-4789-8abc-def012345678";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        server_->script("DELETE", path, Json::array({row.answer}));
        auto removed = delete_device(*api_, token(), id);
        EXPECT_EQ(removed ? "ok" : removed.error().debug(), row.expected);
    }
    // The loop has used up the scripted answers, so the server now answers for itself, and it
    // knows no device with this id.
    EXPECT_EQ(delete_device(*api_, token(), id).error(),
              ClientError(ClientError::Api{404, "not_found"}));
    EXPECT_EQ(sent_paths().back(), "DELETE " + path);
}

// Walks a password change from a refused attempt to a new sign-in, and checks the answer, the sent
// body and which password works afterwards.
TEST_F(AccountChangesTest, KeysetChange) {
    // A starting value only, since change_to replaces it.
    vault::SigningKey new_key = login_key();
    const KeysetChange change = change_to("battery staple", new_key);

    // A failed re-authentication sends no keyset.
    auto refused = update_keyset(*api_, token(), row_, login_key("wrong"), change);
    EXPECT_EQ(refused.error(), ClientError(ClientError::Api{401, "invalid_credentials"}));
    for (const std::string& sent : sent_paths()) {
        EXPECT_NE(sent, "PUT /v1/account/keyset");
    }

    auto changed = update_keyset(*api_, token(), row_, login_key(), change);
    ASSERT_TRUE(changed) << changed.error().debug();
    EXPECT_EQ(changed->keyset_version, 2u);
    EXPECT_EQ(changed->kdf, change.kdf);
    EXPECT_EQ(changed->keyset.to_blob(), change.sealed_keyset);
    const Json body = Json::parse(server_->requests().back()["body"].get<std::string>());
    // Comparing the dumped text checks the order of the keys as well as their values.
    EXPECT_EQ(body.dump(), keyset_change_body(change).dump());
    std::vector<std::string> keys;
    for (const auto& [key, value] : body.items()) {
        keys.push_back(key);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"kdf", "keysetVersion", "keyset", "loginPublicKey",
                                              "loginKeySignature"}));

    // account_ is moved from here on, so login_key() and token() must not be called below this
    // line.
    Account moved = std::move(*account_);
    // Sign-in derives its keys from these settings. With the new ones in place, the old password
    // fails because of the password and not because of a stale salt.
    moved.kdf = change.kdf;
    EXPECT_EQ(testing::sign_in(*api_, moved, password, Device::make()).error(),
              ClientError(ClientError::Api{401, "invalid_credentials"}));
    auto signed_in = testing::sign_in(*api_, moved, "battery staple", Device::make());
    ASSERT_TRUE(signed_in) << signed_in.error().debug();
    EXPECT_EQ(signed_in->account.keyset_version, 2u);
}

// A 200 is not enough for a keyset change: the returned account must match what was sent.
// other_blob claims version 2 but still holds the old keyset, while old_version holds the new
// keyset but still claims version 1.
TEST_F(AccountChangesTest, AKeysetAnswerMustEchoTheChange) {
    vault::SigningKey new_key = login_key();
    const KeysetChange change = change_to("battery staple", new_key);
    auto current = send_json(*api_, Method::Get, "v1/account", token(), std::nullopt);
    ASSERT_TRUE(current);
    Json other_blob = *current;
    other_blob["keysetVersion"] = 2;
    Json old_version = *current;
    old_version["keyset"] = base64_json_value(change.sealed_keyset);
    for (const Json& answer : {other_blob, old_version}) {
        // The scripted answer stands in for the real one, so the server never applies the change.
        // That is why the old login key still passes re-authentication on the second round.
        server_->script("PUT", "/v1/account/keyset", {{{"status", 200}, {"body", answer}}});
        EXPECT_EQ(update_keyset(*api_, token(), row_, login_key(), change).error(),
                  ClientError(ClientError::InvalidResponse{}));
    }
}

// A profile update sends the name first and the image, if there is one, in a second request. The
// steps share one account, so later ones build on the name and avatar set before.
TEST_F(AccountChangesTest, ProfileAndAvatar) {
    auto unnamed = update_profile(*api_, token(), std::nullopt, std::nullopt);
    ASSERT_TRUE(unnamed) << unnamed.error().debug();
    EXPECT_EQ(*unnamed, Profile{});
    auto log = server_->requests();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0]["path"], "/v1/account/profile");
    // A missing name is sent as an explicit null, and without an image this is the sole request.
    EXPECT_EQ(log[0]["body"], R"({"name":null})");

    const vault::Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 0};
    auto with_image = update_profile(*api_, token(), "Ana", png);
    ASSERT_TRUE(with_image) << with_image.error().debug();
    EXPECT_EQ(*with_image, (Profile{"Ana", 1}));
    // The last request holds the image alone, because the name went out in the one before it.
    EXPECT_EQ(server_->requests().back()["body"],
              R"({"image":")" + vault::encode_base64url(png) + R"("})");

    EXPECT_EQ(update_profile(*api_, token(), "Ana", vault::Bytes{'G', 'I', 'F'}).error(),
              ClientError(ClientError::Api{400, "invalid_image"}));

    server_->clear_requests();
    // When the name request fails, the image must not follow, so one path is logged. The empty
    // error body gives the code "unknown".
    server_->script("PUT", "/v1/account/profile", {{{"status", 500}, {"text", ""}}});
    EXPECT_EQ(update_profile(*api_, token(), "Ana", png).error(),
              ClientError(ClientError::Api{500, "unknown"}));
    EXPECT_EQ(sent_paths(), (std::vector<std::string>{"PUT /v1/account/profile"}));

    // Unlike re-authentication, this call needs a body in the answer, so a 204 is an invalid
    // response.
    server_->script("PUT", "/v1/account/profile", {{{"status", 204}}});
    EXPECT_EQ(update_profile(*api_, token(), "Ana", std::nullopt).error(),
              ClientError(ClientError::InvalidResponse{}));

    // The refused image and the scripted failures changed nothing on the server: the avatar is
    // still at version 1.
    auto account = fetch_account(*api_, token());
    ASSERT_TRUE(account);
    EXPECT_EQ(account->name, "Ana");
    EXPECT_EQ(account->avatar_version, 1u);
}

TEST_F(AccountChangesTest, DevicesList) {
    // This second sign-in adds the other device. token() still belongs to the first session, so
    // the first device is the one marked current.
    ASSERT_TRUE(testing::sign_in(*api_, *account_, password, Device::make()));
    server_->clear_requests();
    auto listed = fetch_devices(*api_, token(), "pt-BR");
    ASSERT_TRUE(listed) << listed.error().debug();
    EXPECT_EQ(sent_paths(), (std::vector<std::string>{"GET /v1/devices?locale=pt-BR"}));
    ASSERT_EQ(listed->devices.size(), 2u);
    EXPECT_EQ(listed->devices[0].id, account_->device.id);
    EXPECT_TRUE(listed->devices[0].current);
    EXPECT_FALSE(listed->devices[1].current);
    // The location text follows the locale of the request, here Portuguese.
    EXPECT_EQ(listed->devices[0].last_location, "Rede local");

    // The two answers serve the two calls below in turn: first a 200 with a device row that the
    // client refuses, then a 204 with no list at all. The scripted path has no query, yet it
    // matches requests that carry a locale.
    server_->script(
        "GET", "/v1/devices",
        {{{"status", 200},
          {"text", R"({"devices":[["0a1b2c3d-4e5f-4071-8293-a4b5c6d7e8f9","n","linux","t",)"
                   R"(null,null,null,null]]})"}},
         {{"status", 204}}});
    EXPECT_EQ(fetch_devices(*api_, token(), "en").error(),
              ClientError(ClientError::InvalidResponse{}));
    EXPECT_EQ(fetch_devices(*api_, token(), "en").error(),
              ClientError(ClientError::InvalidResponse{}));
}

}  // namespace
}  // namespace vorlamen::sync
