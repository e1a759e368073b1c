/*
 * Checks how the secrets of a device are sealed under a key from the key store and kept in one
 * JSON file. A save makes a new key, seals the values with it and writes them with the key's text,
 * all in base64; opening reads the file and gives the key text and one sealed value to the sealer.
 * The fixture shares one in-memory sealer with the store, so a test can count the keys, make
 * sealing fail or damage a key. The rule behind most save and remove tests is that file and key go
 * together: no key outlives its file, and a failed save leaves the old pair working. The last
 * tests cover the strict reader of the file and the text shown for a key failure.
 */
#include "sync/account/device_secrets.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"
#include "sync/testing/memory_sealer.h"
#include "vault/base/encoding.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::sync {
namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

// The bytes all differ, so a shifted or shortened key would show in a comparison.
constexpr std::array<std::uint8_t, account_key_bytes> account_key{1, 2,  3,  4,  5,  6,  7,  8,
                                                                  9, 10, 11, 12, 13, 14, 15, 16};
constexpr std::array<std::uint8_t, recovery_code_bytes> recovery{
    0xff, 0, 0xff, 0, 0xff, 0, 0xff, 0, 0xff, 0, 0xff, 0, 0xff, 0, 0xff, 0};

// A seed filled with one value; giving each save its own value shows which save a seed that is
// opened later came from.
std::array<std::uint8_t, device_seed_bytes> seed_of(std::uint8_t fill) {
    std::array<std::uint8_t, device_seed_bytes> seed{};
    seed.fill(fill);
    return seed;
}

// Read in binary mode, so the text is compared byte for byte as it lies on disk. A file that can't
// be opened gives an empty string.
std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Copies into a vector because std::span has no equality operator, and gtest can then print both
// sides as well.
vault::Bytes bytes_of(std::span<const std::uint8_t> span) {
    return {span.begin(), span.end()};
}

// The order of the members matters: the store is built from the folder and the sealer, so both
// must be declared before it. They also outlive it on destruction.
class DeviceSecretsTest : public ::testing::Test {
  protected:
    vault::testing::TempDir dir_;
    std::shared_ptr<testing::MemorySealer> sealer_ = std::make_shared<testing::MemorySealer>();
    DeviceSecretsStore store_{dir_ / "device.json", sealer_};
};

TEST_F(DeviceSecretsTest, SavesCompactSealedValuesThatOpen) {
    const auto seed = seed_of(7);
    ASSERT_TRUE(store_.save_device_secrets(account_key, seed, recovery));

    struct stat info {};
    ASSERT_EQ(::stat((dir_ / "device.json").c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions; only the owner may read or
    // write the file.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    const std::string text = read_text(dir_ / "device.json");
    EXPECT_TRUE(text.starts_with(R"({"key":")")) << text;
    EXPECT_EQ(text.find(' '), std::string::npos);
    const auto stored = read_stored(text);
    ASSERT_TRUE(stored);
    // Writing the parsed form gives the same text again, so the reader drops nothing that the
    // writer puts in and the form of the file is fixed.
    EXPECT_EQ(write_stored(*stored), text);
    const auto key_text = vault::decode_base64(stored->key);
    ASSERT_TRUE(key_text);
    // The file holds the text that names the key in the key store, not the key itself, and that
    // text has a fixed length.
    EXPECT_EQ(key_text->size(), secret_service_key_text_bytes);

    auto opened_key = store_.open_device_secret(DeviceSecret::SecretKey);
    ASSERT_TRUE(opened_key);
    EXPECT_EQ(bytes_of(opened_key->span()), bytes_of(account_key));
    auto opened_seed = store_.open_device_secret(DeviceSecret::DeviceKey);
    ASSERT_TRUE(opened_seed);
    EXPECT_EQ(bytes_of(opened_seed->span()), bytes_of(seed));
    auto opened_code = store_.open_device_secret(DeviceSecret::RecoveryCode);
    ASSERT_TRUE(opened_code);
    // The code is sealed as the text a person would read, 33 characters from "R1-" on, and not as
    // the raw bytes passed to the save.
    const std::string code(reinterpret_cast<const char*>(opened_code->data()), opened_code->size());
    EXPECT_EQ(code.size(), 33u);
    EXPECT_TRUE(code.starts_with("R1-")) << code;

    // The sealed values are the plaintexts and 48 bytes.
    EXPECT_EQ(vault::decode_base64(stored->sealedSecretKey)->size(), account_key_bytes + 48);
    EXPECT_EQ(vault::decode_base64(stored->sealedDeviceKey)->size(), device_seed_bytes + 48);
}

// Saving again never reuses the key: the new file names a new one, and the old one is dropped once
// it has been replaced.
TEST_F(DeviceSecretsTest, SecondSaveRotatesTheDeviceKey) {
    ASSERT_TRUE(store_.save_device_secrets(account_key, seed_of(1), std::nullopt));
    const auto first = store_.read_device_secrets();
    ASSERT_TRUE(first);
    ASSERT_TRUE(store_.save_device_secrets(account_key, seed_of(2), std::nullopt));
    const auto second = store_.read_device_secrets();
    ASSERT_TRUE(second);
    EXPECT_NE(first->key, second->key);
    // Two saves made two keys, so a count of one shows that the second save forgot the first's
    // key.
    EXPECT_EQ(sealer_->keys().size(), 1u);
    auto seed = store_.open_device_secret(DeviceSecret::DeviceKey);
    ASSERT_TRUE(seed);
    EXPECT_EQ(bytes_of(seed->span()), bytes_of(seed_of(2)));
    // A save without a recovery code leaves the field out, and opening it then fails in the same
    // way as a damaged value would.
    EXPECT_FALSE(second->sealedRecoveryCode);
    EXPECT_EQ(store_.open_device_secret(DeviceSecret::RecoveryCode),
              std::unexpected(DeviceKeyError::Failed));

    // The first file's key is gone: its values no longer open.
    EXPECT_EQ(sealer_->open(*vault::decode_base64(first->key),
                            *vault::decode_base64(first->sealedDeviceKey)),
              std::unexpected(DeviceKeyError::Failed));
}

// By the time the write fails, a new key has been made. The save has to take that key back and
// must not yet have touched the old one, or the old file would be left with values that can't be
// opened.
TEST_F(DeviceSecretsTest, FailedWriteKeepsTheOldFileAndForgetsTheNewKey) {
    ASSERT_TRUE(store_.save_device_secrets(account_key, seed_of(1), std::nullopt));
    const std::string before = read_text(dir_ / "device.json");
    // The temporary name taken by a folder: the write cannot even start.
    std::filesystem::create_directory(dir_ / "device.tmp");
    // The folder is given something inside, so it can't be cleared out of the way like an empty
    // one.
    std::filesystem::create_directory(dir_ / "device.tmp" / "x");
    CaptureStderr();
    EXPECT_EQ(store_.save_device_secrets(account_key, seed_of(2), std::nullopt),
              std::unexpected(DeviceKeyError::Failed));
    const std::string log = GetCapturedStderr();
    // Only the start is fixed; the system's own reason follows it.
    EXPECT_TRUE(log.starts_with("vorlamen: could not save the device secrets: ")) << log;
    EXPECT_EQ(read_text(dir_ / "device.json"), before);
    // One key is left, and the seed opened below is still the first one, so it was the new key
    // that went.
    EXPECT_EQ(sealer_->keys().size(), 1u);
    auto seed = store_.open_device_secret(DeviceSecret::DeviceKey);
    ASSERT_TRUE(seed);
    EXPECT_EQ(bytes_of(seed->span()), bytes_of(seed_of(1)));
}

// The sealer's error reaches the caller unchanged, so an unavailable key store can be told from a
// failed one.
TEST_F(DeviceSecretsTest, KeyStoreFailuresWriteNothing) {
    for (const DeviceKeyError error : {DeviceKeyError::Unavailable, DeviceKeyError::Failed}) {
        SCOPED_TRACE(device_key_error_name(error));
        sealer_->fail_with(error);
        CaptureStderr();
        EXPECT_EQ(store_.save_device_secrets(account_key, seed_of(1), std::nullopt),
                  std::unexpected(error));
        // Nothing is logged here, unlike after a failed write.
        EXPECT_EQ(GetCapturedStderr(), "");
        EXPECT_FALSE(std::filesystem::exists(dir_ / "device.json"));
        // Not even the temporary file may appear, so the key has to be made before any file is
        // begun.
        EXPECT_FALSE(std::filesystem::exists(dir_ / "device.tmp"));
    }
}

// Calls the sealer directly, without the file, to show which key texts and sealed values it turns
// down and when it asks the key store at all.
TEST_F(DeviceSecretsTest, SealerRefusesDamagedAndForeignValues) {
    auto key_text = sealer_->create_key();
    ASSERT_TRUE(key_text);
    auto other_text = sealer_->create_key();
    ASSERT_TRUE(other_text);
    // An empty plaintext is allowed: its sealed form is the overhead alone, and it opens again.
    auto empty = sealer_->seal(*key_text, {});
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->size(), device_sealed_overhead);
    EXPECT_TRUE(sealer_->open(*key_text, *empty));

    const std::vector<std::uint8_t> plaintext{1, 2, 3};
    auto sealed = sealer_->seal(*key_text, plaintext);
    ASSERT_TRUE(sealed);
    vault::Bytes flipped = *sealed;
    // Three bytes of plaintext and 48 of overhead make 51, so index 40 lies inside the value. One
    // changed bit must be enough for a refusal.
    flipped[40] ^= 1;
    // At 32 bytes this is shorter than the overhead of 48, so it couldn't hold even an empty
    // plaintext.
    const vault::Bytes short_value(sealed->begin(), sealed->begin() + 32);
    const std::string foreign = "dpapi:0123456789abcdef0123456789abcdef0123456789";
    // The count is taken just before the foreign key text is tried, so any access to the key store
    // in between would show.
    const int calls_before = sealer_->keys().calls();
    EXPECT_EQ(
        sealer_->open(bytes_of(std::span(reinterpret_cast<const std::uint8_t*>(foreign.data()),
                                         foreign.size())),
                      *sealed),
        std::unexpected(DeviceKeyError::Failed));
    EXPECT_EQ(sealer_->keys().calls(), calls_before);  // not ours: the key store is not asked
    // Forgetting a text that isn't one of this sealer's keys does nothing, and again without
    // asking the key store.
    sealer_->forget_key(vault::Bytes{1, 2, 3});
    EXPECT_EQ(sealer_->keys().calls(), calls_before);

    EXPECT_EQ(sealer_->open(*key_text, flipped), std::unexpected(DeviceKeyError::Failed));
    EXPECT_EQ(sealer_->open(*key_text, short_value), std::unexpected(DeviceKeyError::Failed));
    // Both keys exist and the value is whole, so the refusal comes from using a key other than the
    // one it was sealed with.
    EXPECT_EQ(sealer_->open(*other_text, *sealed), std::unexpected(DeviceKeyError::Failed));
    // The right pair still opens after all the refusals, so those came from the input and not from
    // a sealer that had stopped working.
    auto opened = sealer_->open(*key_text, *sealed);
    ASSERT_TRUE(opened);
    EXPECT_EQ(bytes_of(opened->span()), plaintext);

    // A key whose stored secret is not 32 bytes.
    sealer_->keys().damage(std::string(key_text->begin() + 15, key_text->end()));
    // The same pair opened just above, so only the damaged secret can make it fail now. The first
    // 15 characters of the key text are its prefix; the rest is the id under which the key store
    // holds the key.
    EXPECT_EQ(sealer_->open(*key_text, *sealed), std::unexpected(DeviceKeyError::Failed));
}

// With no file, opening each secret gives Failed, and removing is no error and logs nothing, so a
// caller needn't check first whether anything was saved.
TEST_F(DeviceSecretsTest, MissingFileOpensNothingAndRemovesQuietly) {
    for (const DeviceSecret which :
         {DeviceSecret::SecretKey, DeviceSecret::DeviceKey, DeviceSecret::RecoveryCode}) {
        EXPECT_EQ(store_.open_device_secret(which), std::unexpected(DeviceKeyError::Failed));
    }
    CaptureStderr();
    store_.remove_device_secrets();
    EXPECT_EQ(GetCapturedStderr(), "");
}

// The file is what names the key, so deleting the file alone would leave a key that nothing leads
// back to.
TEST_F(DeviceSecretsTest, RemovingForgetsTheKey) {
    ASSERT_TRUE(store_.save_device_secrets(account_key, seed_of(1), recovery));
    store_.remove_device_secrets();
    EXPECT_FALSE(std::filesystem::exists(dir_ / "device.json"));
    EXPECT_EQ(sealer_->keys().size(), 0u);
}

TEST(StoredReader, ReadsOnlyTheStrictForm) {
    struct Row {
        const char* name;
        std::string text;
        bool valid;
    };
    // An object may have its keys in any order, may carry unknown ones, and may leave out the
    // recovery code or set it to null. An array must have exactly four entries, so the code has to
    // be there as null: three or five are refused. A repeated key is refused even with the same
    // value, and after the closing bracket only white space may follow.
    const std::vector<Row> rows = {
        {"object",
         R"({"key":"a","sealedSecretKey":"b","sealedDeviceKey":"c","sealedRecoveryCode":"d"})",
         true},
        {"null code",
         R"({"key":"a","sealedSecretKey":"b","sealedDeviceKey":"c","sealedRecoveryCode":null})",
         true},
        {"no code", R"({"sealedDeviceKey":"c","key":"a","sealedSecretKey":"b"})", true},
        {"extra key", R"({"key":"a","sealedSecretKey":"b","sealedDeviceKey":"c","x":[1,{}]})",
         true},
        {"array", R"(["a","b","c",null])", true},
        {"white space after",
         "{\"key\":\"a\",\"sealedSecretKey\":\"b\",\"sealedDeviceKey\":\"c\"} \n", true},
        {"short array", R"(["a","b","c"])", false},
        {"long array", R"(["a","b","c",null,"e"])", false},
        {"repeated key", R"({"key":"a","key":"a","sealedSecretKey":"b","sealedDeviceKey":"c"})",
         false},
        {"missing key", R"({"sealedSecretKey":"b","sealedDeviceKey":"c"})", false},
        {"wrong type", R"({"key":1,"sealedSecretKey":"b","sealedDeviceKey":"c"})", false},
        {"null required", R"({"key":null,"sealedSecretKey":"b","sealedDeviceKey":"c"})", false},
        {"trailing text", R"({"key":"a","sealedSecretKey":"b","sealedDeviceKey":"c"}x)", false},
        {"not json", "\xff\xfe", false},
        {"empty", "", false},
    };
    for (const Row& row : rows) {
        // EXPECT lets the other rows run after a failure, and the name says which row it was.
        EXPECT_EQ(read_stored(row.text).has_value(), row.valid) << row.name;
    }
}

TEST(StoredReader, BadBase64OpensNothing) {
    vault::testing::TempDir dir;
    auto sealer = std::make_shared<testing::MemorySealer>();
    // The store can be const because a save changes the file and the key store, not the object.
    const DeviceSecretsStore store(dir / "device.json", sealer);
    ASSERT_TRUE(store.save_device_secrets(account_key, seed_of(1), std::nullopt));
    Stored stored = *store.read_device_secrets();
    stored.sealedDeviceKey.pop_back();  // no longer a multiple of four
    // The shortened value is still a JSON string, so the reader accepts the file; the fault comes
    // to light only when that value is decoded.
    ASSERT_TRUE(platform::write_file_replacing(dir / "device.json", write_stored(stored)));
    EXPECT_EQ(store.open_device_secret(DeviceSecret::DeviceKey),
              std::unexpected(DeviceKeyError::Failed));
    // Each value is decoded by itself, so one bad field doesn't keep the others from opening.
    EXPECT_TRUE(store.open_device_secret(DeviceSecret::SecretKey));
}

TEST(DeviceKeysText, LooksItsKeyUp) {
    // A small lookup that knows a single key and returns any other key unchanged. If the function
    // asked for a different one, the comparison would fail and show the key it used.
    class Table final : public TextLookup {
      public:
        explicit Table(std::string language) : language_(std::move(language)) {}
        std::string translate(std::string_view key) const override {
            if (key != "errors.deviceKeysWindows") {
                return std::string(key);
            }
            return language_ == "pt-BR" ? "O chaveiro do sistema não conseguiu proteger as chaves "
                                          "deste dispositivo. Tente de novo."
                                        : "The system keyring couldn't protect this device's keys. "
                                          "Try again.";
        }

      private:
        std::string language_;
    };
    // Two languages are tried so that a text fixed in the function, and not taken from the lookup,
    // couldn't pass both checks.
    EXPECT_EQ(device_keys_error_text(Table("en")),
              "The system keyring couldn't protect this device's keys. Try again.");
    EXPECT_EQ(device_keys_error_text(Table("pt-BR")),
              "O chaveiro do sistema não conseguiu proteger as chaves deste dispositivo. Tente de "
              "novo.");
}

}  // namespace
}  // namespace vorlamen::sync
