/*
 * Covers the last step of joining an account on a device: naming the device, making its identity,
 * and installing the vault, device secrets and session. The install tests run a real account
 * service over a temporary folder, with a sealer that keeps its keys in memory. A successful
 * install leaves exactly two files, while a failed one has to leave the folder as it was and cache
 * no session. Tests therefore compare the whole folder listing and capture stderr, where the
 * reason for an internal error is written.
 */
#include "account/joining/install.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/host_name.h"
#include "platform/testing/fake_random.h"
#include "sync/testing/memory_sealer.h"
#include "vault/crypto/code_text.h"
#include "vault/testing/store_fixture.h"
#include "vault/web/url.h"

namespace vorlamen::account::joining {
namespace {

TEST(DeviceName, IsTheHostNameTrimmedOrTheDefault) {
    struct Row {
        const char* name;
        std::optional<std::string> host;
        std::string expected;
    };
    // Trimming covers Unicode white space: the bytes E3 80 80 are U+3000 and C2 A0 is U+00A0. That
    // literal is split because "b" is a hex digit and would otherwise be read as part of the
    // escape before it. A name that is blank after trimming, or not valid UTF-8, gives way to the
    // default.
    const std::vector<Row> rows = {
        {"plain", "box", "box"},
        {"spaces around", " box ", "box"},
        {"other white space around",
         "\t\xE3\x80\x80"
         "box\xC2\xA0\n",
         "box"},
        {"inner space kept", "my box", "my box"},
        {"no host name", std::nullopt, "Linux PC"},
        {"empty", "", "Linux PC"},
        {"blank", " \t ", "Linux PC"},
        {"not UTF-8", "box\xFF", "Linux PC"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(device_name_for(row.host), row.expected);
    }
}

TEST(NewDeviceIdentity, IsAFreshVersionFourIdAndKey) {
    // Two identities are made so that the comparisons at the end can show that id and secret are
    // drawn anew for each.
    auto first = new_device_identity();
    auto second = new_device_identity();
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    for (const DeviceIdentity* device : {&*first, &*second}) {
        // The high half of byte 6 is the UUID's version.
        EXPECT_EQ(device->id[6] >> 4, 4);
        // The two top bits of byte 8 must be 10, the UUID variant, so the byte lies between 0x80
        // and 0xBF.
        EXPECT_EQ(device->id[8] & 0xC0, 0x80);
        ASSERT_EQ(device->secret.size(), 32u);
        EXPECT_EQ(device->public_key, device->signing_key.public_key());
        EXPECT_EQ(device->name, device_name_for(platform::host_name()));
    }
    EXPECT_NE(first->id, second->id);
    EXPECT_FALSE(first->secret == second->secret);
}

TEST(NewDeviceIdentity, AFailingRandomSourceIsInternal) {
    // The id's draw fails, then (with its 16 bytes given) the seed's.
    for (std::size_t good : {0u, 16u}) {
        SCOPED_TRACE(good);
        platform::testing::FailingRandom random(good);
        testing::internal::CaptureStderr();
        auto device = new_device_identity(random);
        // The captured text is taken before the assertions, since a failing ASSERT would leave the
        // test with stderr still redirected.
        const std::string log = testing::internal::GetCapturedStderr();
        ASSERT_FALSE(device);
        EXPECT_EQ(device.error(), sync::AccountErrorKind(sync::AccountErrorKind::Internal{}));
        // The caller sees a bare Internal error, so this line on stderr is where the cause can be
        // found.
        EXPECT_EQ(log, "vorlamen: vault error: the system random number generator failed\n");
    }
}

// A fresh data folder with a service over a `MemorySealer`; no request is ever sent.
class InstallTest : public ::testing::Test {
  protected:
    // Uses EXPECT_TRUE because the ASSERT macros can't be used in a constructor.
    InstallTest() {
        auto url = vault::parse_url("http://127.0.0.1:9/");
        auto api = sync::ApiClient::create(*url, std::nullopt);
        EXPECT_TRUE(api);
        sync::AccountServiceParts parts{std::move(*api), dir_.path(), sealer_, nullptr};
        parts.hooks = hooks_;
        auto made = sync::AccountService::create(std::move(parts));
        EXPECT_TRUE(made);
        accounts_ = std::move(*made);
        auto device = new_device_identity();
        EXPECT_TRUE(device);
        // One identity serves the whole test, so repeated installs in a loop are for the same
        // device.
        device_.emplace(std::move(*device));
    }

    // Builds what a finished join hands over. One byte is marked in each secret, 0x5A first in the
    // key and 0xA5 last in the recovery code, so a test can tell which secret it reads back. The
    // unlock key is copied from `account_`, which keeps its own for later comparisons and further
    // calls.
    sync::JoinedAccount joined(bool with_recovery = false) const {
        vault::SecretBytes secret_key(16);
        secret_key.span()[0] = 0x5A;
        std::optional<vault::SecretBytes> recovery;
        if (with_recovery) {
            recovery.emplace(16);
            recovery->span()[15] = 0xA5;
        }
        return sync::JoinedAccount{
            sync::ServerSession{vault::SecretString("token-1"), "2030-01-01T00:00:00Z", {}, 7},
            account_.row, vault::SecretBytes(account_.unlock_key.span()), std::move(secret_key),
            std::move(recovery)};
    }

    // Consumes the account, so each install needs a fresh one from joined().
    std::expected<vault::VaultStore, sync::AccountErrorKind> install(sync::JoinedAccount account) {
        return install_joined_account(*accounts_, std::move(account), *device_);
    }

    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
            names.push_back(entry.path().filename().string());
        }
        // A directory is listed in no fixed order, so the names are sorted for comparison. Any
        // leftover file would show up in the list as well.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Declared first, so the folder is removed after the service that uses it is gone.
    vault::testing::TempDir dir_;
    std::shared_ptr<sync::testing::MemorySealer> sealer_ =
        std::make_shared<sync::testing::MemorySealer>();
    std::shared_ptr<sync::AccountHooks> hooks_ = std::make_shared<sync::AccountHooks>();
    sync::Accounts accounts_;
    std::optional<DeviceIdentity> device_;
    vault::testing::TestAccount account_ = vault::testing::make_account();
};

TEST_F(InstallTest, InstallsTheVaultDeviceSecretsAndSession) {
    for (bool with_recovery : {false, true}) {
        SCOPED_TRACE(with_recovery);
        // An install refuses a vault file that has content, so the second round has to clear the
        // first round's. In the first round there is no file, which remove() does not treat as an
        // error. The device.json of the first round stays and is written over.
        std::filesystem::remove(dir_ / "vault.sqlite");
        // A leftover recovery file for another e-mail. The listing below no longer has it, so the
        // install removes it.
        std::ofstream(dir_ / "recovery.json") << R"({"email":"other@b.c"})";
        testing::internal::CaptureStderr();
        auto store = install(joined(with_recovery));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        ASSERT_TRUE(store) << store.error().debug();
        EXPECT_TRUE(store->is_unlocked());
        EXPECT_EQ(store->account(), account_.row);
        EXPECT_EQ(files(), (std::vector<std::string>{"device.json", "vault.sqlite"}));
        EXPECT_TRUE(accounts_->has_local_account());

        const auto& secrets = accounts_->device_secrets();
        auto key = secrets.open_device_secret(sync::DeviceSecret::SecretKey);
        ASSERT_TRUE(key);
        EXPECT_EQ(key->span()[0], 0x5A);
        auto seed = secrets.open_device_secret(sync::DeviceSecret::DeviceKey);
        ASSERT_TRUE(seed);
        EXPECT_TRUE(*seed == device_->secret);
        auto code = secrets.open_device_secret(sync::DeviceSecret::RecoveryCode);
        // The first round has no recovery code and must not report one; the second must.
        EXPECT_EQ(code.has_value(), with_recovery);
        if (with_recovery) {
            std::array<std::uint8_t, 16> expected{};
            expected[15] = 0xA5;
            // The recovery code is kept as its formatted text with the prefix R1, unlike the
            // secret key above, which comes back as raw bytes.
            EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(code->data()), code->size()),
                      vault::format_secret_key(expected, "R1").view());
        }

        auto session = accounts_->cached_session();
        ASSERT_TRUE(session);
        EXPECT_EQ(session->token.view(), "token-1");
        // The 7 is the last value of the ServerSession built in joined().
        EXPECT_EQ(session->identity_epoch, 7u);
        auto remembered = accounts_->remembered_unlock_key();
        ASSERT_TRUE(remembered);
        // The unlock key is remembered by the install itself; no separate unlock happens in this
        // test.
        EXPECT_TRUE(*remembered == account_.unlock_key);
        // The file a second process opens is the same vault.
        EXPECT_EQ(vault::testing::raw_query(dir_ / "vault.sqlite", "SELECT email FROM account"),
                  account_.row.email);
    }
}

TEST_F(InstallTest, AKilledCreationsEmptyFileDoesNotBlock) {
    // A file of zero bytes holds no vault, so the install may replace it. The next test has a file
    // with content, which must stop it.
    std::ofstream(dir_ / "vault.sqlite").close();
    auto store = install(joined());
    ASSERT_TRUE(store) << store.error().debug();
    EXPECT_GT(std::filesystem::file_size(dir_ / "vault.sqlite"), 0u);
}

TEST_F(InstallTest, AVaultAlreadyThereKeepsItsFileAndDeviceSecrets) {
    // The content need not be a real vault: a file that isn't empty is enough to refuse the
    // install.
    std::ofstream(dir_ / "vault.sqlite") << "an account's vault";
    std::ofstream(dir_ / "device.json") << R"({"key":"that vault's"})";
    testing::internal::CaptureStderr();
    auto store = install(joined());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "vorlamen: vault error: a file already exists at the vault path\n");
    ASSERT_FALSE(store);
    EXPECT_EQ(store.error(), sync::AccountErrorKind(sync::AccountErrorKind::Internal{}));
    EXPECT_EQ(vault::testing::file_bytes(dir_ / "vault.sqlite"), "an account's vault");
    // The device secrets belong to the vault already there. Overwriting them would cut that vault
    // off from its keys even though its own file survived.
    EXPECT_EQ(vault::testing::file_bytes(dir_ / "device.json"), R"({"key":"that vault's"})");
    EXPECT_EQ(files(), (std::vector<std::string>{"device.json", "vault.sqlite"}));
    // No key was left in the sealer, and the cached session stays empty too.
    EXPECT_TRUE(sealer_->keys().size() == 0u);
    EXPECT_FALSE(accounts_->cached_session());
}

TEST_F(InstallTest, AFailureLeavesNothingOnDisk) {
    struct Row {
        const char* name;
        // Edits the joined account just before the install, so each row differs from a working one
        // in a single point.
        std::function<void(sync::JoinedAccount&)> change;
        std::optional<sync::DeviceKeyError> sealer_error;
        sync::AccountErrorKind expected;
        std::string log;
    };
    using Kind = sync::AccountErrorKind;
    // The keyring rows and the wrong unlock key log nothing, as their error already tells the
    // cause, while Internal comes with a line on stderr. The memory row is one above 4194304 KiB,
    // which is 4 GiB. The key rows flip one bit of a public key, so it no longer fits the rest of
    // the account's data.
    const std::vector<Row> rows = {
        {"keyring unavailable", [](sync::JoinedAccount&) {}, sync::DeviceKeyError::Unavailable,
         Kind::DeviceKeys{sync::DeviceKeyError::Unavailable}, ""},
        {"keyring refuses", [](sync::JoinedAccount&) {}, sync::DeviceKeyError::Failed,
         Kind::DeviceKeys{sync::DeviceKeyError::Failed}, ""},
        {"wrong unlock key", [](sync::JoinedAccount& j) { j.unlock_key.span()[0] ^= 1; },
         std::nullopt, Kind::WrongPassword{}, ""},
        {"parallelism 65", [](sync::JoinedAccount& j) { j.account_row.kdf.parallelism = 65; },
         std::nullopt, Kind::Internal{},
         "vorlamen: vault error: invalid key derivation parameters\n"},
        {"iterations 0", [](sync::JoinedAccount& j) { j.account_row.kdf.iterations = 0; },
         std::nullopt, Kind::Internal{},
         "vorlamen: vault error: invalid key derivation parameters\n"},
        {"memory above the bound",
         [](sync::JoinedAccount& j) { j.account_row.kdf.memory_kib = 4194305; }, std::nullopt,
         Kind::Internal{}, "vorlamen: vault error: invalid key derivation parameters\n"},
        {"encryption key differs",
         [](sync::JoinedAccount& j) { j.account_row.encryption_public_key[31] ^= 1; }, std::nullopt,
         Kind::Internal{}, "vorlamen: vault error: the vault data is corrupted or was modified\n"},
        {"signing key differs",
         [](sync::JoinedAccount& j) { j.account_row.signing_public_key[0] ^= 1; }, std::nullopt,
         Kind::Internal{}, "vorlamen: vault error: the vault data is corrupted or was modified\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Set in each round, also to no error, so that one row's failure doesn't carry over into
        // the next.
        sealer_->fail_with(row.sealer_error);
        // Includes a recovery code, so all the secrets an install can store are there to be left
        // behind.
        auto account = joined(true);
        row.change(account);
        testing::internal::CaptureStderr();
        auto store = install(std::move(account));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), row.log);
        ASSERT_FALSE(store);
        EXPECT_EQ(store.error(), row.expected);
        // Checked in each round, so every row also starts from an empty folder.
        EXPECT_TRUE(files().empty());
        EXPECT_FALSE(accounts_->cached_session());
        EXPECT_FALSE(accounts_->remembered_unlock_key());
        sealer_->fail_with(std::nullopt);
        // A failed install must not leave keys in the sealer either, not just no files.
        EXPECT_TRUE(sealer_->keys().size() == 0u);
    }
}

TEST_F(InstallTest, AFolderThatCannotBeMadeIsInternal) {
    // A plain file stands where a parent folder is needed, so the folder can't be created whatever
    // rights the test runs with.
    std::ofstream(dir_ / "blocker") << "a file";
    sync::AccountServiceParts parts{accounts_->api(), dir_ / "blocker" / "data", sealer_, nullptr};
    auto blocked = sync::AccountService::create(std::move(parts));
    // Creating the service succeeds even over this path; the failure comes when the install needs
    // the folder.
    ASSERT_TRUE(blocked);
    testing::internal::CaptureStderr();
    auto store = install_joined_account(**blocked, joined(), *device_);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_FALSE(store);
    EXPECT_EQ(store.error(), sync::AccountErrorKind(sync::AccountErrorKind::Internal{}));
    // Just the start of the line is compared, up to the blocked path. The whole log is printed if
    // it doesn't match.
    EXPECT_TRUE(log.starts_with("vorlamen: could not create " + (dir_ / "blocker").string()))
        << log;
}

}  // namespace
}  // namespace vorlamen::account::joining
