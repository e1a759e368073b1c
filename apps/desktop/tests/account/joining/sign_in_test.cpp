/*
 * Checks how a second device signs in to an account that already exists, and what it leaves behind
 * when that fails. The fixture creates the account through one client, then builds an account
 * service over an empty temporary folder and clears the request log, so the log a test reads
 * starts with its own actions. The tests judge a sign-in by three things: its result, the requests
 * the server saw and the contents of the folder. Where the server has to misbehave, a scripted
 * answer replaces a single endpoint and the others keep answering for real.
 */
#include "account/joining/sign_in.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/joining/install.h"
#include "platform/host_name.h"
#include "sync/account/devices.h"
#include "sync/testing/account_flows.h"
#include "sync/testing/dev_server_fixture.h"
#include "sync/testing/memory_sealer.h"
#include "vault/base/encoding.h"
#include "vault/crypto/code_text.h"
#include "vault/crypto/keyset.h"
#include "vault/crypto/public_key.h"
#include "vault/crypto/statements.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::account::joining {
namespace {

using sync::AccountErrorKind;

// All cases reuse one path, so each entry is removed before the next kind takes its place.
TEST(VaultPathTaken, OnlyNothingOrAnEmptyFileIsFree) {
    const vault::testing::TempDir dir;
    const auto path = dir / "vault.sqlite";

    EXPECT_FALSE(vault_path_taken(path));
    std::ofstream(path).close();
    EXPECT_FALSE(vault_path_taken(path)) << "a killed creation's zero-length file";
    // The temporary stream closes at the end of the statement, so the one byte is on disk before
    // the check. One byte is enough to make the path taken.
    std::ofstream(path) << "x";
    EXPECT_TRUE(vault_path_taken(path));
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
    EXPECT_TRUE(vault_path_taken(path)) << "a folder";
    std::filesystem::remove(path);
    std::ofstream(dir / "empty").close();
    // The target is an empty regular file, which would count as free on its own. A check that
    // followed the link would therefore give the wrong answer here.
    std::filesystem::create_symlink(dir / "empty", path);
    EXPECT_TRUE(vault_path_taken(path)) << "a link, even to an empty file";
    std::filesystem::remove(path);
    // std::filesystem::exists follows links and reports false for this one, so the path has to be
    // examined without following it.
    std::filesystem::create_symlink(dir / "nowhere", path);
    EXPECT_TRUE(vault_path_taken(path)) << "a dangling link";
}

// An account made on the dev server by its first device, and a second device with an empty
// data folder of its own that signs in to it.
class SignInFlowTest : public sync::testing::DevServerClientTest {
  protected:
    void SetUp() override {
        DevServerClientTest::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function. Without this check
        // the code below would go on to use a client and server that may not be there.
        if (HasFatalFailure()) {
            return;
        }
        email_ = "a" + std::to_string(++made_) + "@b.c";
        auto account = sync::testing::create_account(*api_, *server_, email_, password_);
        ASSERT_TRUE(account) << account.error().debug();
        account_.emplace(std::move(*account));
        // api_ is passed without a move because a test still sends requests through it as the
        // first device.
        sync::AccountServiceParts parts{*api_, dir_.path(), sealer_, nullptr};
        auto made = sync::AccountService::create(std::move(parts));
        ASSERT_TRUE(made);
        accounts_ = std::move(*made);
        // Creating the account left its own requests in the log. They must go, or exact
        // comparisons such as the three sign-in requests would fail.
        server_->clear_requests();
    }

    // The account key as a person might type it: lower case, spaces between the groups.
    std::string typed_key() const {
        // The text is copied into a string because the formatted key is a temporary, and a view of
        // it would dangle after this statement.
        std::string text(
            vault::format_secret_key(
                std::span<const std::uint8_t, 16>(account_->secret_key.data(), 16), "V1")
                .view());
        for (char& c : text) {
            // For example, "V1-AB" becomes "v1 ab". The cast to unsigned char is needed because
            // std::tolower is undefined for negative values.
            c = c == '-' ? ' ' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        return text;
    }

    // Builds new secret objects from the fixture's password and key on each call, so a test can
    // sign in several times in a loop.
    std::expected<vault::VaultStore, AccountErrorKind> sign_in_as(std::string_view email) {
        return sign_in(*accounts_, email, vault::SecretString(password_),
                       vault::SecretBytes(account_->secret_key.span()));
    }

    // Joins method and path, query included, into one text per request. Comparing the whole vector
    // then checks the number, order and method of the requests at once.
    std::vector<std::string> request_paths() {
        std::vector<std::string> paths;
        for (const auto& request : server_->requests()) {
            paths.push_back(request["method"].get<std::string>() + " " +
                            request["path"].get<std::string>());
        }
        return paths;
    }

    // Any entry counts, so even an empty vault file or a leftover temporary file makes this false.
    bool nothing_written() const { return std::filesystem::is_empty(dir_.path()); }

    static inline int made_ = 0;
    const std::string password_ = "correct horse";
    std::string email_;
    std::optional<sync::testing::Account> account_;
    vault::testing::TempDir dir_;
    std::shared_ptr<sync::testing::MemorySealer> sealer_ =
        std::make_shared<sync::testing::MemorySealer>();
    // Declared after dir_, so it is destroyed first: the fixture lets go of the service before the
    // temporary folder object goes away.
    sync::Accounts accounts_;
};

// Covers the whole path from typed text to installed vault. The key arrives in lower case with
// spaces and the address with blanks around it, yet the requests must carry the clean address.
TEST_F(SignInFlowTest, ASecondDeviceSignsInWithTheTypedKey) {
    const std::string typed = typed_key();
    auto key = vault::account_code_key(typed);
    ASSERT_TRUE(key);
    auto store =
        sign_in(*accounts_, "  " + email_ + " ", vault::SecretString(password_), std::move(*key));
    ASSERT_TRUE(store) << store.error().debug();

    const auto log = server_->requests();
    // This has to stop the test on failure, because log[2] is read below.
    ASSERT_EQ(log.size(), 3u);
    const std::vector<std::string> paths = request_paths();
    EXPECT_EQ(paths, (std::vector<std::string>{"POST /v1/auth/prelogin", "POST /v1/auth/challenges",
                                               "POST /v1/auth/login"}));
    for (const auto& request : log) {
        EXPECT_EQ(nlohmann::json::parse(request["body"].get<std::string>())["email"], email_);
    }
    // ordered_json keeps the fields in the order they were sent. Plain json sorts them, which
    // would put "challenge" before "email" and hide a change of order.
    const auto login = nlohmann::ordered_json::parse(log[2]["body"].get<std::string>());
    std::vector<std::string> keys;
    for (const auto& [name, value] : login.items()) {
        keys.push_back(name);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"email", "challenge", "device", "signature"}));
    std::vector<std::string> device_keys;
    for (const auto& [name, value] : login["device"].items()) {
        device_keys.push_back(name);
    }
    EXPECT_EQ(device_keys, (std::vector<std::string>{"id", "name", "platform", "publicKey"}));
    EXPECT_EQ(login["device"]["platform"], "linux");
    EXPECT_EQ(login["device"]["name"], device_name_for(platform::host_name()));

    // The installed vault is the server's account, for this device.
    EXPECT_EQ(store->account().email, email_);
    EXPECT_EQ(store->account().id, account_->id);
    EXPECT_TRUE(accounts_->has_local_account());

    // The next signed-in call uses the cached session: no session request.
    server_->clear_requests();
    auto devices = sync::authorized(
        *accounts_, [](sync::ApiClient client, const sync::ServerSession& session) {
            return sync::fetch_devices(client, session.token.view(), "en");
        });
    ASSERT_TRUE(devices) << devices.error().debug();
    EXPECT_EQ(request_paths(), (std::vector<std::string>{"GET /v1/devices?locale=en"}));
    // The expectations in the loop run only for a device marked current. Without this flag, a list
    // with no such device would pass unnoticed.
    bool found = false;
    for (const auto& device : devices->devices) {
        if (device.current) {
            found = true;
            EXPECT_EQ(device.id, store->account().device_id);
            EXPECT_EQ(device.platform, "linux");
            EXPECT_EQ(device.name, device_name_for(platform::host_name()));
        }
    }
    EXPECT_TRUE(found);
}

TEST_F(SignInFlowTest, AVaultAlreadyThereRefusesBeforeAnyRequest) {
    std::ofstream(dir_ / "vault.sqlite") << "another account";
    auto refused = sign_in_as(email_);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), AccountErrorKind(AccountErrorKind::Internal{}));
    EXPECT_TRUE(request_paths().empty());
    // The refusal must also leave the existing file as it was, byte for byte.
    EXPECT_EQ(vault::testing::file_bytes(dir_ / "vault.sqlite"), "another account");

    // The empty file a killed install leaves does not block.
    std::ofstream(dir_ / "vault.sqlite", std::ios::trunc).close();
    // Truncation took the file from 15 bytes to zero, the one kind of existing file that
    // vault_path_taken accepts.
    auto signed_in = sign_in_as(email_);
    EXPECT_TRUE(signed_in) << signed_in.error().debug();
}

TEST_F(SignInFlowTest, OneJoinAtATime) {
    // The returned value must stay alive during the sign-in, since it is what marks a join as
    // running.
    auto running = accounts_->begin_join();
    ASSERT_TRUE(running);
    auto refused = sign_in_as(email_);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), AccountErrorKind(AccountErrorKind::Internal{}));
    EXPECT_TRUE(request_paths().empty());
}

// Each row spoils one cost parameter and leaves the others acceptable. 19455 KiB is one below the
// floor of 19456, and the row with 65 lanes has 77824 KiB and two iterations, so only the lane
// count can be at fault.
TEST_F(SignInFlowTest, WeakOrBadParametersEndWithInvalidResponse) {
    struct Row {
        const char* name;
        std::uint32_t memory_kib;
        std::uint32_t iterations;
        std::uint32_t parallelism;
        // The requests expected before the refusal. In these rows the sign-in stops after prelogin
        // and never asks for a challenge.
        std::vector<std::string> sent;
    };
    const std::vector<std::string> prelogin_only = {"POST /v1/auth/prelogin"};
    const std::vector<Row> rows = {
        {"memory under the floor", 19455, 2, 1, prelogin_only},
        {"one iteration", 19456, 1, 1, prelogin_only},
        {"no lanes", 19456, 2, 0, prelogin_only},
        {"65 lanes fail at derivation", 19456 * 4, 2, 65, prelogin_only},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        server_->clear_requests();
        // The account id and salt are the real ones, so nothing but the cost values can cause the
        // refusal.
        server_->script("POST", "/v1/auth/prelogin",
                        nlohmann::json::array(
                            {{{"status", 200},
                              {"body",
                               {{"accountId", sync::uuid_text(account_->id)},
                                {"kdf",
                                 {{"memoryKib", row.memory_kib},
                                  {"iterations", row.iterations},
                                  {"parallelism", row.parallelism},
                                  {"salt", sync::base64_json_value(account_->kdf.salt)}}}}}}}));
        testing::internal::CaptureStderr();
        auto refused = sign_in_as(email_);
        // The capture ends before the ASSERT below, which would return from the test on failure
        // and leave standard error captured.
        const std::string log = testing::internal::GetCapturedStderr();
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error(), AccountErrorKind(AccountErrorKind::Server{"invalid_response"}));
        EXPECT_TRUE(log.starts_with("vorlamen: server error: ")) << log;
        EXPECT_EQ(request_paths(), row.sent);
        EXPECT_TRUE(nothing_written());
    }
}

TEST_F(SignInFlowTest, ALoginAnswerThatDoesNotMatchWritesNothing) {
    // The account as the server writes it, read with the first device's session.
    auto read = sync::send_json(*api_, sync::Method::Get, "v1/account",
                                account_->signed_in.session.token.view(), std::nullopt);
    ASSERT_TRUE(read) << read.error().debug();
    const nlohmann::ordered_json own = *read;

    // Another account's answer.
    auto other = sync::testing::create_account(*api_, *server_, "other" + email_, password_);
    ASSERT_TRUE(other);
    auto other_read = sync::send_json(*api_, sync::Method::Get, "v1/account",
                                      other->signed_in.session.token.view(), std::nullopt);
    ASSERT_TRUE(other_read);

    // The own account with the public keys of another keyset, signed by it, so that only the
    // comparison with the opened keyset can tell.
    auto forged_keys = vault::new_keyset();
    ASSERT_TRUE(forged_keys);
    nlohmann::ordered_json forged = own;
    // The public encryption key is derived from the new keyset's secret, so the forged account is
    // consistent in itself.
    forged["encryptionPublicKey"] = sync::base64_json_value(vault::x25519_public_key(
        vault::KeyView(forged_keys->encryption_secret.data(), vault::key_bytes)));
    forged["signingPublicKey"] = sync::base64_json_value(forged_keys->signing_key.public_key());
    // Signed over the real account id with the same keyset as the signing key above. With the old
    // signature left in place, a signature check alone could refuse the answer and the keyset
    // comparison would go untested.
    forged["identitySignature"] =
        sync::base64_json_value(vault::sign_identity(*forged_keys, account_->id));

    for (const auto& [name, account] : std::vector<std::pair<std::string, nlohmann::ordered_json>>{
             {"another account", *other_read}, {"other keys", forged}}) {
        SCOPED_TRACE(name);
        // Only the login answer is scripted. Prelogin and the challenge still come from the
        // server, so the sign-in gets as far as its last request.
        server_->script(
            "POST", "/v1/auth/login",
            nlohmann::json::array(
                {{{"status", 200},
                  {"body",
                   {{"session", {{"token", "t"}, {"expiresAt", "2030-01-01T00:00:00Z"}}},
                    {"account", account}}}}}));
        testing::internal::CaptureStderr();
        auto refused = sign_in_as(email_);
        const std::string log = testing::internal::GetCapturedStderr();
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error(), AccountErrorKind(AccountErrorKind::Server{"invalid_response"}));
        EXPECT_EQ(log, "vorlamen: server error: the server sent an invalid answer\n");
        EXPECT_TRUE(nothing_written());
        // The scripted answer does carry a session, so this shows that the session is not kept
        // when the account beside it is refused.
        EXPECT_FALSE(accounts_->cached_session());
    }
}

}  // namespace
}  // namespace vorlamen::account::joining
