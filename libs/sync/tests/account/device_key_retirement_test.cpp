// Device keys that no file names any more leave the key store: the completion file's own key
// when the file goes or is replaced, and at start the keys of earlier runs that nothing names.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"
#include "sync/account/device_sealer.h"
#include "sync/account/device_secrets.h"
#include "sync/account/recovery.h"
#include "sync/testing/memory_sealer.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::sync {
namespace {

constexpr std::array<std::uint8_t, account_key_bytes> account_key{1, 2,  3,  4,  5,  6,  7,  8,
                                                                  9, 10, 11, 12, 13, 14, 15, 16};
constexpr std::array<std::uint8_t, device_seed_bytes> device_seed{7};

PendingCompletion pending_completion() {
    PendingCompletion pending;
    pending.email = "ada@example.com";
    pending.account_id.fill(3);
    pending.salt.fill(4);
    pending.keyset_version = 2;
    pending.secret_key = vault::SecretBytes(std::span(account_key));
    pending.recovery_secret = vault::SecretBytes(std::span(account_key));
    return pending;
}

// A key left by an earlier run: in the store, in `scope`, named by no file of this run.
std::string leftover_key(platform::testing::MemorySecretService& keys, std::string_view scope,
                         std::string id) {
    std::array<std::uint8_t, platform::secret_service_key_bytes> key{};
    key.fill(9);
    EXPECT_TRUE(keys.store(id, key, scope));
    return id;
}

class DeviceKeyRetirement : public ::testing::Test {
  protected:
    platform::testing::MemorySecretService& keys() { return sealer_->keys(); }

    vault::testing::TempDir dir_;
    std::string scope_ = device_key_scope(dir_.path());
    std::shared_ptr<testing::MemorySealer> sealer_ =
        std::make_shared<testing::MemorySealer>(scope_);
    CompletionFile file_{dir_.path(), sealer_};
};

TEST_F(DeviceKeyRetirement, TheCompletionFileTakesItsKeyAlongWhenItGoes) {
    ASSERT_TRUE(file_.keep(pending_completion()));
    ASSERT_EQ(keys().size(), 1u);
    // Kept again (a second try): the first file's key goes with the file it served.
    ASSERT_TRUE(file_.keep(pending_completion()));
    EXPECT_EQ(keys().size(), 1u);
    ASSERT_TRUE(file_.read().value());

    forget_pending_completion(file_);
    EXPECT_FALSE(std::filesystem::exists(file_.path()));
    EXPECT_EQ(keys().size(), 0u);

    // A file that does not read is still deleted; forgetting nothing is quiet.
    ASSERT_TRUE(platform::write_file_replacing(file_.path(), std::string_view("{\"email\":1}")));
    file_.forget();
    EXPECT_FALSE(std::filesystem::exists(file_.path()));
    file_.forget();
}

TEST_F(DeviceKeyRetirement, KeysAreMadeInTheDataFoldersScope) {
    ASSERT_TRUE(file_.keep(pending_completion()));
    const auto listed = keys().scoped_key_ids(scope_);
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->size(), 1u);
    EXPECT_EQ(keys().scope_of(listed->front()), scope_);
    EXPECT_EQ(device_key_scope(dir_.path() / "." / "x" / ".."), scope_);
}

// Each row: what the data folder holds besides the keys its files name; whether the key of an
// earlier run is retired.
TEST_F(DeviceKeyRetirement, AtStartOnlyKeysNoFileNamesAreRetired) {
    struct Row {
        const char* name;
        bool damaged_completion;
        bool in_use_fails;
        bool expect_retired;
    };
    for (const Row& row : {Row{"files that read", false, false, true},
                           Row{"a completion file that does not read", true, false, false},
                           Row{"another source that does not read", false, true, false}}) {
        SCOPED_TRACE(row.name);
        vault::testing::TempDir dir;
        const std::string scope = device_key_scope(dir.path());
        auto sealer = std::make_shared<testing::MemorySealer>(scope);
        platform::testing::MemorySecretService& keys = sealer->keys();
        DeviceSecretsStore device(dir.path() / device_secrets_file_name, sealer);
        ASSERT_TRUE(device.save_device_secrets(account_key, device_seed, std::nullopt));
        CompletionFile completion(dir.path(), sealer);
        ASSERT_TRUE(completion.keep(pending_completion()));
        if (row.damaged_completion) {
            ASSERT_TRUE(platform::write_file_replacing(completion.path(),
                                                       std::string_view("{\"email\":1}")));
        }
        // An earlier run's key of this folder, a key of another folder and one of no folder.
        const std::string old = leftover_key(keys, scope, "00000000000000000000000000000001");
        const std::string other =
            leftover_key(keys, device_key_scope(dir.path() / "other"), std::string(32, 'b'));
        const std::string unscoped = leftover_key(keys, "", std::string(32, 'c'));
        // A key named only by the bridge's pairings, which the caller adds.
        const std::string paired = leftover_key(keys, scope, std::string(32, 'd'));
        const std::size_t before = keys.size();

        const std::size_t retired = retire_unused_device_keys(
            keys, scope, [&]() -> std::optional<std::vector<vault::Bytes>> {
                auto texts = account_key_texts(dir.path());
                if (!texts || row.in_use_fails) {
                    return std::nullopt;
                }
                texts->push_back(secret_service_key_text(paired));
                return texts;
            });
        EXPECT_EQ(retired, row.expect_retired ? 1u : 0u);
        EXPECT_EQ(keys.holds(old), !row.expect_retired);
        EXPECT_EQ(keys.size(), before - retired);
        EXPECT_TRUE(keys.holds(other));
        EXPECT_TRUE(keys.holds(unscoped));
        EXPECT_TRUE(keys.holds(paired));
        EXPECT_TRUE(device.open_device_secret(DeviceSecret::SecretKey));
        if (!row.damaged_completion) {
            EXPECT_TRUE(completion.read().value());
        }
    }
}

TEST_F(DeviceKeyRetirement, KeysThisRunMadeOutliveASweepThatMissedTheirFile) {
    // Made by this process, its file not yet written: the sweep leaves it.
    auto made = sealer_->create_key();
    ASSERT_TRUE(made);
    const std::string old = leftover_key(keys(), scope_, std::string(32, 'e'));
    EXPECT_EQ(retire_unused_device_keys(keys(), scope_,
                                        [] { return std::optional(std::vector<vault::Bytes>{}); }),
              1u);
    EXPECT_FALSE(keys().holds(old));
    EXPECT_EQ(keys().size(), 1u);

    // A store that cannot list retires nothing and asks for no file.
    leftover_key(keys(), scope_, old);
    keys().fail_with(platform::SecretServiceError::Unavailable);
    bool asked = false;
    EXPECT_EQ(retire_unused_device_keys(keys(), scope_,
                                        [&] {
                                            asked = true;
                                            return std::optional(std::vector<vault::Bytes>{});
                                        }),
              0u);
    EXPECT_FALSE(asked);
    keys().fail_with(std::nullopt);
    EXPECT_TRUE(keys().holds(old));
}

}  // namespace
}  // namespace vorlamen::sync
