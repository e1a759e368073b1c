// Device keys in a real Secret Service. Run by keyring_session.sh inside a private session bus
// with its own gnome-keyring; `secret-tool` reads the keyring independently of our code.

#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/secret_service.h"
#include "platform/testing/fake_random.h"
#include "sync/account/device_secrets.h"
#include "sync/account/recovery.h"
#include "vault/base/encoding.h"
#include "vault/base/transcript.h"
#include "vault/crypto/hpke.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::sync {
namespace {

// Saves device secrets with a sealing key held in a real keyring, then checks what the keyring and
// the disk contain. DeviceSecretsStore writes the sealed values and a text naming the key to
// device.json, while SecretServiceSealer keeps the key itself in the Secret Service. The helpers
// read the keyring through secret-tool and search files for the key. Keyring tests share one
// keyring and start by emptying it of our items. The KeyringUnavailable tests need sessions of
// their own: one expects no usable service from the start, the other locks the collection and
// leaves it locked.
constexpr std::array<std::uint8_t, account_key_bytes> account_key{1, 2,  3,  4,  5,  6,  7,  8,
                                                                  9, 10, 11, 12, 13, 14, 15, 16};
constexpr std::array<std::uint8_t, recovery_code_bytes> recovery{7, 7, 7, 7, 7, 7, 7, 7,
                                                                 7, 7, 7, 7, 7, 7, 7, 7};

// One repeated byte makes it easy to tell which save a seed came from, for example 1 for the first
// and 2 for the second.
std::array<std::uint8_t, device_seed_bytes> seed_of(std::uint8_t fill) {
    std::array<std::uint8_t, device_seed_bytes> seed{};
    seed.fill(fill);
    return seed;
}

// The whole output of a shell command (standard error joined in).
std::string run(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        return out;
    }
    char buffer[4096];
    std::size_t n = 0;
    // Appended by count, so zero bytes in the output survive.
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        out.append(buffer, n);
    }
    ::pclose(pipe);
    return out;
}

// The key ids of our items, as secret-tool lists them.
std::set<std::string> listed_key_ids() {
    const std::string out = run("secret-tool search --all application com.dunmorvel.vorlamen");
    std::set<std::string> ids;
    // The id has a fixed length, so it is cut out directly after the marker. The set folds an id
    // that is listed twice into one.
    const std::string marker = "attribute.key-id = ";
    for (std::size_t at = out.find(marker); at != std::string::npos;
         at = out.find(marker, at + 1)) {
        ids.insert(out.substr(at + marker.size(), platform::secret_service_key_id_chars));
    }
    return ids;
}

// The raw secret of `key_id`, read by secret-tool.
std::string stored_secret(const std::string& key_id) {
    std::string out;
    // Standard error stays out here, unlike in run(): a message mixed into the raw key bytes would
    // spoil the secret.
    FILE* pipe = ::popen(
        ("secret-tool lookup application com.dunmorvel.vorlamen key-id " + key_id).c_str(), "r");
    char buffer[256];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        out.append(buffer, n);
    }
    ::pclose(pipe);
    return out;
}

// The stored text is base64 of a fixed prefix followed by the key id. The prefix is cut off by
// length without being compared, so the text must be at least that long.
std::string key_id_of(const Stored& stored) {
    const auto text = vault::decode_base64(stored.key);
    EXPECT_TRUE(text);
    return std::string(text->begin() + secret_service_key_prefix.size(), text->end());
}

// True when any file under `root` holds `key` raw, in hex or in base64.
bool some_file_holds(const std::filesystem::path& root, vault::ByteView key) {
    const std::string raw(key.begin(), key.end());
    const std::vector<std::string> forms = {raw, vault::encode_hex(key), vault::encode_base64(key),
                                            vault::encode_base64url(key)};
    // Folders that may not be read are passed over instead of ending the walk with an exception.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(
             root, std::filesystem::directory_options::skip_permission_denied)) {
        if (!entry.is_regular_file()) {
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        // Read whole, so that a key cannot be missed by lying across two chunks. A file that
        // cannot be opened yields an empty string and counts as no match.
        const std::string contents{std::istreambuf_iterator<char>(in), {}};
        for (const std::string& form : forms) {
            if (contents.find(form) != std::string::npos) {
                return true;
            }
        }
    }
    return false;
}

class Keyring : public ::testing::Test {
  protected:
    void SetUp() override {
        // The loop runs over a copied set, so clearing items meanwhile is fine. The tests compare
        // the full set of ids and would fail on leftovers.
        for (const std::string& id : listed_key_ids()) {
            (void)platform::desktop_secret_service().clear(id);
        }
    }
    vault::testing::TempDir dir_;
    std::shared_ptr<SecretServiceSealer> sealer_ =
        std::make_shared<SecretServiceSealer>(platform::desktop_secret_service());
    // Declared last because its initialiser uses dir_ and sealer_, and members are initialised in
    // order of declaration.
    DeviceSecretsStore store_{dir_ / "device.json", sealer_};
};

TEST_F(Keyring, SavedSecretsOpenWithTheStoredKey) {
    ASSERT_TRUE(store_.save_device_secrets(account_key, seed_of(3), recovery));
    const auto stored = store_.read_device_secrets();
    ASSERT_TRUE(stored);
    const std::string id = key_id_of(*stored);
    // Three secrets were saved, yet one key appears: a save seals them all with the same key.
    EXPECT_EQ(listed_key_ids(), std::set<std::string>{id});

    // secret-tool's copy of the key is 32 bytes and opens every sealed value by itself.
    const std::string secret = stored_secret(id);
    ASSERT_EQ(secret.size(), 32u);
    // The label alone is the HPKE info. It has to equal what was used for sealing, byte for byte,
    // or none of the values would open.
    const vault::Transcript info(device_secret_label);
    ASSERT_EQ(info.bytes().size(), 29u);
    // The recovery code is optional and may be dereferenced here because this save passed one.
    for (const std::string* text :
         {&stored->sealedSecretKey, &stored->sealedDeviceKey, &*stored->sealedRecoveryCode}) {
        auto sealed = vault::split_wrapped_key(*vault::decode_base64(*text));
        ASSERT_TRUE(sealed);
        // Opening with the bytes from secret-tool, without the sealer, shows that the keyring
        // entry is the private key itself and not a wrapped form of it.
        EXPECT_TRUE(vault::hpke_open(
            vault::KeyView(reinterpret_cast<const std::uint8_t*>(secret.data()), 32), info,
            *sealed));
    }
    auto seed = store_.open_device_secret(DeviceSecret::DeviceKey);
    ASSERT_TRUE(seed);
    EXPECT_EQ(std::vector<std::uint8_t>(seed->span().begin(), seed->span().end()),
              std::vector<std::uint8_t>(32, 3));

    // Neither the folder nor the home holds the key in the clear.
    const vault::ByteView key(reinterpret_cast<const std::uint8_t*>(secret.data()), 32);
    EXPECT_FALSE(some_file_holds(dir_.path(), key));
    // HOME has to be set, as the path is built straight from what getenv returns.
    EXPECT_FALSE(some_file_holds(std::getenv("HOME"), key));
}

TEST_F(Keyring, SecondSaveReplacesTheKey) {
    EXPECT_TRUE(platform::secret_service_answers(platform::desktop_secret_service()));
    ASSERT_TRUE(store_.save_device_secrets(account_key, seed_of(1), std::nullopt));
    const std::string first = key_id_of(*store_.read_device_secrets());
    ASSERT_TRUE(store_.save_device_secrets(account_key, seed_of(2), std::nullopt));
    const std::string second = key_id_of(*store_.read_device_secrets());
    EXPECT_NE(first, second);
    // The second save makes its own key and removes the first, so no key without a file remains.
    EXPECT_EQ(listed_key_ids(), std::set<std::string>{second});
    EXPECT_TRUE(store_.open_device_secret(DeviceSecret::SecretKey));
    EXPECT_TRUE(store_.open_device_secret(DeviceSecret::DeviceKey));
}

TEST_F(Keyring, FailedWriteForgetsTheNewKey) {
    ASSERT_TRUE(store_.save_device_secrets(account_key, seed_of(1), std::nullopt));
    const std::string first = key_id_of(*store_.read_device_secrets());
    // A directory where the temporary file should go makes the write fail after the new key
    // exists, and the child keeps it from being removed as an empty directory.
    std::filesystem::create_directories(dir_ / "device.tmp" / "x");
    EXPECT_EQ(store_.save_device_secrets(account_key, seed_of(2), std::nullopt),
              std::unexpected(DeviceKeyError::Failed));
    // The new key is gone and the old one kept, so the untouched file still opens and gives the
    // first seed, filled with 1.
    EXPECT_EQ(listed_key_ids(), std::set<std::string>{first});
    auto seed = store_.open_device_secret(DeviceSecret::DeviceKey);
    ASSERT_TRUE(seed);
    EXPECT_EQ((*seed)[0], 1);
}

TEST_F(Keyring, RefusesDamagedForeignAndForgottenValues) {
    auto key_text = sealer_->create_key();
    ASSERT_TRUE(key_text);
    auto other = sealer_->create_key();
    ASSERT_TRUE(other);
    auto empty = sealer_->seal(*key_text, {});
    ASSERT_TRUE(empty);
    // Nothing sealed still takes 48 bytes: 32 for the encapsulated key and 16 for the
    // authentication tag. The three bytes below would make 51.
    EXPECT_EQ(empty->size(), 48u);
    const vault::Bytes plaintext{1, 2, 3};
    auto sealed = sealer_->seal(*key_text, plaintext);
    ASSERT_TRUE(sealed);
    vault::Bytes flipped = *sealed;
    // One flipped bit at the end is enough for authentication to fail.
    flipped.back() ^= 1;
    EXPECT_EQ(sealer_->open(*key_text, flipped), std::unexpected(DeviceKeyError::Failed));
    // Cut after the encapsulated key, so no ciphertext or tag is left to open.
    EXPECT_EQ(sealer_->open(*key_text, vault::Bytes(sealed->begin(), sealed->begin() + 32)),
              std::unexpected(DeviceKeyError::Failed));
    EXPECT_EQ(sealer_->open(*other, *sealed), std::unexpected(DeviceKeyError::Failed));
    sealer_->forget_key(*key_text);
    // A key that is gone gives Failed; Unavailable is kept for a service that cannot be used.
    EXPECT_EQ(sealer_->open(*key_text, *sealed), std::unexpected(DeviceKeyError::Failed));
    sealer_->forget_key(*key_text);  // a second time: quiet
    sealer_->forget_key(*other);
    EXPECT_TRUE(listed_key_ids().empty());
}

// The keys of a data folder are found by its scope alone, and a sweep retires those of an
// earlier run that no file names, leaving another folder's and the ones in use.
TEST_F(Keyring, SweepTakesOnlyUnnamedKeysOfTheFolder) {
    platform::SecretService& keys = platform::desktop_secret_service();
    const std::string scope = device_key_scope(dir_.path());
    const auto scoped = std::make_shared<SecretServiceSealer>(keys, scope);
    const DeviceSecretsStore device(dir_ / "device.json", scoped);
    ASSERT_TRUE(device.save_device_secrets(account_key, seed_of(1), std::nullopt));
    const std::string in_use = key_id_of(*device.read_device_secrets());
    std::array<std::uint8_t, platform::secret_service_key_bytes> key{};
    key.fill(0x24);
    // These ids must be as long as secret_service_key_id_chars, because listed_key_ids() cuts out
    // that many characters and the sets are compared whole.
    const std::string earlier(32, 'a');
    const std::string elsewhere(32, 'b');
    ASSERT_TRUE(keys.store(earlier, key, scope));
    ASSERT_TRUE(keys.store(elsewhere, key, scope + "-other"));
    // The other folder's scope begins with this one's text and is still left out, so scopes are
    // matched in full and not by prefix.
    const auto listed = keys.scoped_key_ids(scope);
    ASSERT_TRUE(listed);
    EXPECT_EQ(std::set<std::string>(listed->begin(), listed->end()),
              (std::set<std::string>{earlier, in_use}));

    // The names in use are passed as a callable, so the sweep reads them from the files itself. Of
    // the two keys in this scope device.json names one, which leaves one to retire.
    EXPECT_EQ(
        retire_unused_device_keys(keys, scope, [&] { return account_key_texts(dir_.path()); }), 1u);
    EXPECT_EQ(listed_key_ids(), (std::set<std::string>{in_use, elsewhere}));
    EXPECT_TRUE(device.open_device_secret(DeviceSecret::SecretKey));
}

// Without a usable service the save ends at once with nothing written anywhere. The key drawn
// is known, so the files can be searched for it.
void expect_unavailable_save() {
    EXPECT_FALSE(platform::secret_service_answers(platform::desktop_secret_service()));
    // The eight bytes are drawn over and over until the key is full; four rounds of eight give the
    // 32 bytes searched for below.
    const std::vector<std::uint8_t> key_bytes = {0x5a, 0xa5, 0x3c, 0xc3, 0x96, 0x69, 0x0f, 0xf0};
    platform::testing::FixedRandom random(key_bytes);
    vault::testing::TempDir dir;
    const DeviceSecretsStore store(
        dir / "device.json",
        std::make_shared<SecretServiceSealer>(platform::desktop_secret_service(), random));
    // Unavailable, not Failed, tells the caller that the service is missing rather than that a
    // write went wrong.
    EXPECT_EQ(store.save_device_secrets(account_key, seed_of(1), std::nullopt),
              std::unexpected(DeviceKeyError::Unavailable));
    EXPECT_FALSE(std::filesystem::exists(dir / "device.json"));
    std::vector<std::uint8_t> key;
    for (int i = 0; i < 4; ++i) {
        key.insert(key.end(), key_bytes.begin(), key_bytes.end());
    }
    EXPECT_FALSE(some_file_holds(dir.path(), key));
    EXPECT_FALSE(some_file_holds(std::getenv("VORLAMEN_KEYRING_HOME"), key));
}

// Relies on a session in which no Secret Service is running or can be started.
TEST(KeyringUnavailable, NothingCanBeStarted) {
    expect_unavailable_save();
}

TEST(KeyringUnavailable, LockedCollection) {
    // A key stored while the collection was open is not handed out once it is locked.
    platform::SecretService& keys = platform::desktop_secret_service();
    constexpr std::string_view stored_id = "0123456789abcdef0123456789abcdef";
    std::array<std::uint8_t, platform::secret_service_key_bytes> stored_key{};
    stored_key.fill(0x42);
    ASSERT_TRUE(keys.store(stored_id, stored_key, ""));
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    ASSERT_NE(service, nullptr);
    SecretCollection* collection = secret_collection_for_alias_sync(
        service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
    ASSERT_NE(collection, nullptr);
    // The list borrows the collection: g_list_free releases the nodes alone, and the reference is
    // dropped separately further down.
    GList* objects = g_list_append(nullptr, collection);
    secret_service_lock_sync(service, objects, nullptr, nullptr, &error);
    g_list_free(objects);
    ASSERT_EQ(error, nullptr);
    // Confirms the lock took hold; without it the refusal below would prove nothing.
    ASSERT_TRUE(secret_collection_get_locked(collection));
    g_object_unref(collection);
    g_object_unref(service);
    std::array<std::uint8_t, platform::secret_service_key_bytes> out{};
    // Filled with a non-zero byte first, so that a buffer cleared by the lookup can be told from
    // one it never touched.
    out.fill(0x11);
    EXPECT_EQ(keys.lookup(stored_id, out),
              std::unexpected(platform::SecretServiceError::Unavailable));
    EXPECT_EQ(out, decltype(out){}) << "a refused lookup leaves nothing behind";
    // Here the service runs but its collection is locked, and saving has to end just as it does
    // without a service.
    expect_unavailable_save();
}

}  // namespace
}  // namespace vorlamen::sync
