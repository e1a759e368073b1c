/*
 * Checks account creation from the emailed code to the installed vault, and above all what
 * survives when it is interrupted. A creation keeps its secrets in a completion file in the data
 * folder. That file is gone after a full success or a wrong code, and stays when the answer is
 * lost or the account's own items could not be saved. In those cases a sign-in with the kept key,
 * or settling alone, finishes the work. The tests share one server, so they use separate addresses
 * and clear its request log, while each has its own folder and service.
 */
#include "account/joining/sign_up.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "account/joining/kept_join.h"
#include "account/joining/sign_in.h"
#include "platform/testing/fake_random.h"
#include "sync/account/device_secrets.h"
#include "sync/testing/dev_server.h"
#include "sync/testing/memory_sealer.h"
#include "vault/crypto/code_text.h"
#include "vault/store/account_code.h"
#include "vault/store/items.h"
#include "vault/store/unlock.h"
#include "vault/testing/store_fixture.h"
#include "vault/web/url.h"

namespace vorlamen::account::joining {
namespace {

using sync::AccountErrorKind;

// It has to pass the password check, or the creations below would end with WeakPassword before
// reaching what they test.
const std::string password = "amber-glacier-teapot-58";

// Captures standard error for the lines the code logs.
class LogCapture {
  public:
    // GoogleTest allows one capture of standard error at a time, so two of these objects must not
    // be active together.
    LogCapture() { ::testing::internal::CaptureStderr(); }
    // Ends the capture as well as returning its text, so call it once per object.
    std::string lines() { return ::testing::internal::GetCapturedStderr(); }
};

// The search moves on by one character after a match, so overlapping matches count too: "aa"
// occurs twice in "aaa".
std::size_t count_of(const std::string& text, std::string_view needle) {
    std::size_t count = 0;
    for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) {
        ++count;
    }
    return count;
}

// One dev server for the suite; each test has its own data folder and account service.
class SignUpTest : public ::testing::Test {
  protected:
    // release() hands the server to a raw static pointer, which TearDownTestSuite deletes. If the
    // start gives null, the ASSERT in SetUp stops each test.
    static void SetUpTestSuite() { server_ = sync::testing::DevServer::start().release(); }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        ASSERT_NE(server_, nullptr);
        // The server outlives the tests, so its log may still hold requests from the previous one.
        server_->clear_requests();
        service_ = make_service(dir_.path());
        ASSERT_TRUE(service_);
    }

    // Returns null when the service cannot be made, and SetUp stops the test on that. EXPECT is
    // used because ASSERT only works in functions that return void.
    std::shared_ptr<sync::AccountService> make_service(const std::filesystem::path& folder) {
        auto api = sync::ApiClient::create(server_->url(), std::nullopt);
        EXPECT_TRUE(api);
        sync::AccountServiceParts parts{std::move(*api), folder, sealer_,
                                        std::make_shared<sync::UnsupportedProtector>()};
        // Sets the cost for new passwords to 19456 KiB, two iterations and one lane. The creation
        // test expects to find this memory value in the request.
        parts.new_password_cost = sync::NewPasswordCost{19456, 2, 1};
        auto made = sync::AccountService::create(std::move(parts));
        EXPECT_TRUE(made);
        return made ? std::move(*made) : nullptr;
    }

    // A fresh address with a checked code.
    std::pair<std::string, std::string> checked_code() {
        // The counter is static because the server remembers accounts for the whole suite. An
        // address used twice could already have an account.
        const std::string email = "user" + std::to_string(++counter_) + "@example.com";
        EXPECT_TRUE(request_email_code(*service_, email, true));
        std::string code = server_->email_code(email);
        EXPECT_TRUE(check_email_code(*service_, email, code));
        // Drops the two requests made for the code, so a test that goes on to create an account
        // sees only that creation in the log.
        server_->clear_requests();
        return {email, code};
    }

    // The bodies of the API requests to `path`, in order.
    std::vector<nlohmann::ordered_json> bodies_of(std::string_view path) {
        // Matches on the path alone, whatever the method. Each matching request needs a JSON body,
        // since parse throws on anything else.
        std::vector<nlohmann::ordered_json> found;
        for (const auto& request : server_->requests()) {
            if (request["path"] == path) {
                found.push_back(nlohmann::ordered_json::parse(request["body"].get<std::string>()));
            }
        }
        return found;
    }
    std::size_t request_count() { return server_->requests().size(); }

    // Tests read the state of a join from this file: while it exists, secrets are kept for an
    // account that is not fully set up.
    std::filesystem::path completion_path() { return dir_ / "recovery-completion.json"; }

    static inline sync::testing::DevServer* server_ = nullptr;
    static inline int counter_ = 0;
    vault::testing::TempDir dir_;
    // Shared with the service, so a test can make sealing fail and work again while the service is
    // in use.
    std::shared_ptr<sync::testing::MemorySealer> sealer_ =
        std::make_shared<sync::testing::MemorySealer>();
    std::shared_ptr<sync::AccountService> service_;
};

TEST_F(SignUpTest, EmailCodesSendTrimmedTextsInTheirLocale) {
    struct Row {
        bool english;
        const char* locale;
    };
    for (const Row row : {Row{true, "en"}, Row{false, "pt-BR"}}) {
        SCOPED_TRACE(row.locale);
        server_->clear_requests();
        const std::string email = std::string("locale-") + row.locale + "@example.com";
        // The last character is a no-break space, two bytes in UTF-8, so trimming byte by byte for
        // ASCII blanks would leave it in place.
        ASSERT_TRUE(request_email_code(*service_, " \t" + email + " \u00a0", row.english));
        const auto sent = bodies_of("/v1/auth/email-codes");
        ASSERT_EQ(sent.size(), 1u);
        // Comparing the dumped text also fixes the order of the fields and rules out extra ones.
        EXPECT_EQ(sent[0].dump(),
                  nlohmann::ordered_json({{"email", email}, {"locale", row.locale}}).dump());
        const std::string code = server_->email_code(email);
        EXPECT_TRUE(check_email_code(*service_, " " + email, " " + code + "\n"));
        const auto checked = bodies_of("/v1/auth/email-codes/check");
        ASSERT_EQ(checked.size(), 1u);
        EXPECT_EQ(checked[0].dump(),
                  nlohmann::ordered_json({{"email", email}, {"code", code}}).dump());
    }
}

TEST_F(SignUpTest, AWrongCodeIsRefusedAndNoServerIsOffline) {
    const std::string email = "refused@example.com";
    ASSERT_TRUE(request_email_code(*service_, email, true));
    auto wrong = check_email_code(*service_, email, "000000");
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error(), AccountErrorKind(AccountErrorKind::Server{"invalid_code"}));

    {
        // A port nothing listens on: the client of a stopped server.
        auto api =
            sync::ApiClient::create(vault::parse_url("http://127.0.0.1:9/").value(), std::nullopt);
        ASSERT_TRUE(api);
        sync::AccountServiceParts parts{std::move(*api), dir_ / "offline", sealer_,
                                        std::make_shared<sync::UnsupportedProtector>()};
        auto offline = sync::AccountService::create(std::move(parts));
        ASSERT_TRUE(offline);
        // Started after the service is made, so the count below covers the lines of this one
        // request.
        LogCapture log;
        auto sent = request_email_code(**offline, email, true);
        const std::string lines = log.lines();
        ASSERT_FALSE(sent);
        EXPECT_EQ(sent.error(), AccountErrorKind(AccountErrorKind::Offline{}));
        EXPECT_EQ(count_of(lines, "vorlamen: could not reach the server: "), 1u);
    }
}

TEST_F(SignUpTest, CreatesAndInstallsTheAccountWithItsOwnItems) {
    const auto [email, code] = checked_code();
    // Address and code are passed with blanks around them, while the body checked below must hold
    // the trimmed values.
    auto store = create_account(*service_, "  " + email + " ", " " + code,
                                vault::SecretString(password), true);
    ASSERT_TRUE(store) << store.error().debug();

    const auto sent = bodies_of("/v1/account");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["email"], email);
    EXPECT_EQ(sent[0]["code"], code);
    EXPECT_EQ(sent[0]["locale"], "en");
    EXPECT_EQ(sent[0]["kdf"]["memoryKib"], 19456);
    EXPECT_EQ(sent[0]["device"]["platform"], "linux");
    EXPECT_FALSE(sent[0]["device"].contains("osVersion"));

    // The account row is the server's account.
    const nlohmann::json stored = server_->stored_account(email);
    EXPECT_EQ(store->account().email, email);
    EXPECT_EQ(sync::base64_json_value(store->account().kdf.salt), stored["salt"]);

    // device.json opens to the Secret Key and recovery code the own items keep.
    auto secret_key = service_->device_secrets().open_device_secret(sync::DeviceSecret::SecretKey);
    auto recovery_text =
        service_->device_secrets().open_device_secret(sync::DeviceSecret::RecoveryCode);
    ASSERT_TRUE(secret_key && recovery_text);
    auto items = vault::list_items(*store, vault::ItemFilter::Live);
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 2u);
    std::vector<std::string> titles;
    for (const auto& item : *items) {
        titles.emplace_back((*item).title.view());
        const auto* account_code = item->content.account();
        ASSERT_NE(account_code, nullptr);
        EXPECT_EQ(account_code->email, std::string_view(email));
        // The first two characters of a code tell its kind. They are also handed to the parser as
        // the prefix to expect.
        const std::string_view prefix = account_code->code.view().substr(0, 2);
        auto parsed = vault::parse_code_text(account_code->code.view(), prefix);
        ASSERT_TRUE(parsed);
        // The two secrets are stored in different forms. The Secret Key is kept as raw bytes, so
        // the item's text is parsed before comparing, while the recovery code is kept as its text
        // and compared as it stands.
        if (prefix == "V1") {
            EXPECT_EQ(*parsed, *secret_key);
        } else {
            EXPECT_EQ(vault::SecretBytes(account_code->code.bytes()), *recovery_text);
        }
    }
    // Sorting makes the comparison independent of the order in which the items are listed.
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ(titles, (std::vector<std::string>{"Vorlamen account key", "Vorlamen recovery code"}));
    // Both items are saved, so nothing is left to complete and the file must be gone.
    EXPECT_FALSE(std::filesystem::exists(completion_path()));
}

// The blocks share one service, so each must undo what it changed, or the next would be refused
// for the wrong reason.
TEST_F(SignUpTest, RefusalsBeforeTheRequestSendNothing) {
    {
        SCOPED_TRACE("a 9-character password");
        // A creation that went on to draw random bytes would fail with a different error. Getting
        // WeakPassword shows that the password is judged first.
        platform::testing::FailingRandom no_random;
        auto weak = create_account(*service_, "weak@example.com", "123456",
                                   vault::SecretString("abcdefgh1"), true, no_random);
        ASSERT_FALSE(weak);
        EXPECT_EQ(weak.error(), AccountErrorKind(AccountErrorKind::WeakPassword{}));
        EXPECT_EQ(request_count(), 0u);
    }
    {
        SCOPED_TRACE("another join running");
        // The join ends with this block. If it lasted longer, the later creations would be refused
        // as well.
        auto running = service_->begin_join();
        ASSERT_TRUE(running);
        platform::testing::FailingRandom no_random;
        auto second = create_account(*service_, "second@example.com", "123456",
                                     vault::SecretString(password), true, no_random);
        ASSERT_FALSE(second);
        EXPECT_EQ(second.error(), AccountErrorKind(AccountErrorKind::Internal{}));
        EXPECT_EQ(request_count(), 0u);
    }
    {
        SCOPED_TRACE("a vault already here");
        std::filesystem::create_directories(dir_.path());
        { std::ofstream(service_->vault_path()) << "x"; }
        platform::testing::FailingRandom no_random;
        auto taken = create_account(*service_, "taken@example.com", "123456",
                                    vault::SecretString(password), true, no_random);
        ASSERT_FALSE(taken);
        EXPECT_EQ(taken.error(), AccountErrorKind(AccountErrorKind::Internal{}));
        EXPECT_EQ(request_count(), 0u);
        // With the file left here, the creations below would be refused as taken before reaching
        // the failures they are about.
        std::filesystem::remove(service_->vault_path());
    }
    {
        SCOPED_TRACE("no device key store");
        const auto [email, code] = checked_code();
        // Set only now, after the code has been requested and checked, so the failure hits the
        // creation itself.
        sealer_->fail_with(sync::DeviceKeyError::Unavailable);
        auto unkept = create_account(*service_, email, code, vault::SecretString(password), true);
        sealer_->fail_with(std::nullopt);
        ASSERT_FALSE(unkept);
        EXPECT_EQ(
            unkept.error(),
            AccountErrorKind(AccountErrorKind::DeviceKeys{sync::DeviceKeyError::Unavailable}));
        // The secrets have to be sealed before the account is requested. Otherwise a lost answer
        // could leave an account on the server whose secrets this device never kept.
        EXPECT_TRUE(bodies_of("/v1/account").empty());
        EXPECT_FALSE(std::filesystem::exists(service_->vault_path()));
    }
    {
        SCOPED_TRACE("a wrong code");
        const auto [email, code] = checked_code();
        auto refused =
            create_account(*service_, email, "000000", vault::SecretString(password), true);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error(), AccountErrorKind(AccountErrorKind::Server{"invalid_code"}));
        // The server clearly refused, so no account was made and there is nothing to keep. A lost
        // answer is different, because the account may exist.
        EXPECT_FALSE(std::filesystem::exists(completion_path()));
    }
}

TEST_F(SignUpTest, ALostAnswerKeepsTheSecretsForASignIn) {
    const auto [email, code] = checked_code();
    // The HTTP client may send the request again on a new connection: both answers are lost.
    server_->drop_answer("POST", "/v1/account", 2);
    LogCapture log;
    auto lost = create_account(*service_, email, code, vault::SecretString(password), false);
    // If the client sent the request only once, one drop is still pending. Setting the count to
    // zero keeps it from swallowing the answer to a later creation.
    server_->drop_answer("POST", "/v1/account", 0);
    (void)log.lines();
    ASSERT_FALSE(lost);
    EXPECT_EQ(lost.error(), AccountErrorKind(AccountErrorKind::Offline{}));
    ASSERT_TRUE(std::filesystem::exists(completion_path()));
    // Without an answer there is no installed vault, so the path stays free for the sign-in
    // further down.
    EXPECT_FALSE(std::filesystem::exists(service_->vault_path()));

    auto kept = kept_join(*service_);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->email, email);
    EXPECT_TRUE(kept->secret_key_text.view().starts_with("V1-"));
    EXPECT_EQ(kept->secret_key_text.size(), vault::code_display_length);
    // The file stays until the account is installed and its own items saved.
    EXPECT_TRUE(std::filesystem::exists(completion_path()));

    // A second creation for the address does not replace what the first one kept.
    ASSERT_TRUE(request_email_code(*service_, email, true));
    const std::string second_code = server_->email_code(email);
    ASSERT_TRUE(check_email_code(*service_, email, second_code));
    server_->clear_requests();
    // The error has the form of a server refusal, yet no creation request is sent, as the check on
    // the bodies shows. The join kept for this address is enough to refuse, which protects the
    // first Secret Key from being overwritten.
    auto again = create_account(*service_, email, second_code, vault::SecretString(password), true);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error(), AccountErrorKind(AccountErrorKind::Server{"account_exists"}));
    EXPECT_TRUE(bodies_of("/v1/account").empty());
    auto still = kept_join(*service_);
    ASSERT_TRUE(still);
    EXPECT_EQ(still->secret_key_text, kept->secret_key_text);

    // Signing in with the kept Secret Key installs the account; settling saves its own items.
    auto account_key = vault::parse_code_text(kept->secret_key_text.view(), "V1");
    ASSERT_TRUE(account_key);
    // This works because the server did create the account and only its answer was lost. The kept
    // key and the same password are all the sign-in needs.
    auto store = sign_in(*service_, email, vault::SecretString(password), std::move(*account_key));
    ASSERT_TRUE(store) << store.error().debug();
    // With the vault installed there is no join left to offer, even though its own items are only
    // saved by the settling below.
    EXPECT_FALSE(kept_join(*service_));
    settle_kept_join(*service_, *store, "pt-BR");
    auto items = vault::list_items(*store, vault::ItemFilter::Live);
    ASSERT_TRUE(items);
    EXPECT_EQ(items->size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(completion_path()));
}

TEST_F(SignUpTest, AKeptJoinOfAnotherAccountIsLeftAlone) {
    const auto [email, code] = checked_code();
    server_->drop_answer("POST", "/v1/account", 2);
    LogCapture log;
    ASSERT_FALSE(create_account(*service_, email, code, vault::SecretString(password), true));
    server_->drop_answer("POST", "/v1/account", 0);
    (void)log.lines();
    ASSERT_TRUE(std::filesystem::exists(completion_path()));

    vault::testing::TempDir other_dir;
    const vault::testing::TestAccount other = vault::testing::make_account();
    vault::VaultStore other_store = vault::testing::create_store(other_dir / "vault.sqlite", other);
    // The service belongs to the kept account but the store to another one. If the two were not
    // compared, the kept codes would land in the wrong vault and the file that the first account
    // still needs would be deleted.
    settle_kept_join(*service_, other_store, "en");
    EXPECT_TRUE(vault::list_items(other_store, vault::ItemFilter::Live)->empty());
    EXPECT_TRUE(std::filesystem::exists(completion_path()));
}

TEST_F(SignUpTest, FailedOwnItemsAreSavedWhenTheKeptJoinSettles) {
    const auto [email, code] = checked_code();
    // Enough good bytes for the keys (144) and the device (48); the own items' ids fail.
    platform::testing::FailingRandom random(144 + 48);
    LogCapture log;
    // The 192 good bytes must match what the steps before the items draw. With fewer, the creation
    // would fail before the account exists; with more, the items could be saved and nothing would
    // be left to settle.
    auto store =
        create_account(*service_, email, code, vault::SecretString(password), true, random);
    const std::string lines = log.lines();
    // Failing to save the items does not fail the creation, as the account and its vault already
    // exist. The problem is logged once and the completion file stays behind for a later settling.
    ASSERT_TRUE(store) << store.error().debug();
    EXPECT_EQ(count_of(lines, "vorlamen: could not save the account's own items: "), 1u);
    EXPECT_TRUE(vault::list_items(*store, vault::ItemFilter::Live)->empty());
    ASSERT_TRUE(std::filesystem::exists(completion_path()));

    // Settling takes no random source from the test, so the exhausted one above does not affect
    // it.
    settle_kept_join(*service_, *store, "en");
    auto items = vault::list_items(*store, vault::ItemFilter::Live);
    ASSERT_TRUE(items);
    EXPECT_EQ(items->size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(completion_path()));
    // Settled once: a second run finds nothing to do.
    settle_kept_join(*service_, *store, "en");
    // A second settling that saved the items again would give four instead of two.
    EXPECT_EQ(vault::list_items(*store, vault::ItemFilter::Live)->size(), 2u);
}

}  // namespace
}  // namespace vorlamen::account::joining
