/*
 * Checks the quick unlock store, the text form of its enrollment record and the reader of usage
 * counters. The store tests work on a file in a temporary folder with a protector passed in:
 * saving takes a new key and a sealed copy from the protector, and replacing or removing the
 * record hands the old key to discard. CopyingProtector makes those steps visible by sealing
 * without change and noting discarded keys. The reader tests run tables of texts, each marked with
 * whether it must be accepted.
 */
#include "sync/account/quick_unlock.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

#include "sync/account/usage_counters.h"
#include "vault/base/encoding.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::sync {
namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

constexpr std::array<std::uint8_t, unlock_key_bytes> unlock_key{
    9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};

// A protector that "seals" by copying, and records what it was asked to discard.
class CopyingProtector final : public QuickUnlockProtector {
  public:
    std::optional<vault::Bytes> enrollment() override { return vault::Bytes{0xe1}; }
    std::expected<vault::Bytes, QuickUnlockRefused> create_key() override {
        // Keys are one byte long and count up from 1, so the first save gets {1} and the second
        // {2}, and a test can tell which of them was discarded.
        return vault::Bytes{static_cast<std::uint8_t>(++made)};
    }
    std::expected<vault::Bytes, QuickUnlockRefused> seal(vault::ByteView,
                                                         vault::ByteView plaintext) override {
        // Since the sealed form equals the plaintext, a test can decode the stored record and
        // compare it with the unlock key directly.
        return vault::Bytes(plaintext.begin(), plaintext.end());
    }
    std::expected<vault::SecretBytes, QuickUnlockRefused> open(vault::ByteView,
                                                               vault::ByteView sealed,
                                                               std::string_view) override {
        return vault::SecretBytes(sealed);
    }
    // Notes the first byte, which is the whole key for keys from create_key, so the key must not
    // be empty.
    void discard(vault::ByteView key) noexcept override { discarded.insert(key[0]); }

    int made = 0;
    std::set<int> discarded;
};

TEST(QuickUnlockStore, UnsupportedProtectorNeverWrites) {
    vault::testing::TempDir dir;
    const QuickUnlockStore store(dir / "quick-unlock.json",
                                 std::make_shared<UnsupportedProtector>(), quick_unlock_two_weeks);
    // An unsupported protector is an expected state, so the refusal shows in the return value and
    // nothing is logged. Neither the record nor the .tmp file beside it may appear.
    CaptureStderr();
    EXPECT_FALSE(store.save_quick_unlock(unlock_key, 1700000000));
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_FALSE(std::filesystem::exists(dir / "quick-unlock.json"));
    EXPECT_FALSE(std::filesystem::exists(dir / "quick-unlock.tmp"));
}

TEST(QuickUnlockStore, SavesRotatesAndRemoves) {
    vault::testing::TempDir dir;
    auto protector = std::make_shared<CopyingProtector>();
    const QuickUnlockStore store(dir / "quick-unlock.json", protector, quick_unlock_week);
    ASSERT_TRUE(store.save_quick_unlock(unlock_key, 1700000000));
    auto first = store.read_quick_unlock();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->passwordConfirmedAt, 1700000000u);
    EXPECT_EQ(first->enrolled, vault::encode_base64(vault::Bytes{0xe1}));
    EXPECT_EQ(*vault::decode_base64(first->sealedUnlockKey),
              vault::Bytes(unlock_key.begin(), unlock_key.end()));

    // The unlock key is the same and just the time is later, yet the save makes a new key, {2},
    // and replaces the whole record.
    ASSERT_TRUE(store.save_quick_unlock(unlock_key, 1700000100));
    EXPECT_EQ(protector->discarded, std::set<int>{1});  // the first record's key, once replaced
    EXPECT_TRUE(store.remove_quick_unlock().has_value());
    EXPECT_EQ(protector->discarded, (std::set<int>{1, 2}));
    EXPECT_FALSE(store.read_quick_unlock());
    EXPECT_TRUE(store.remove_quick_unlock().has_value());  // already gone
}

TEST(QuickUnlockStore, RemovalThatLeavesTheFileFails) {
    vault::testing::TempDir dir;
    const QuickUnlockStore store(dir / "quick-unlock.json", std::make_shared<CopyingProtector>(),
                                 quick_unlock_week);
    // A folder with something in it stands where the record is; no user can remove it as a file.
    std::filesystem::create_directories(dir / "quick-unlock.json" / "inside");
    CaptureStderr();
    const auto removed = store.remove_quick_unlock();
    const std::string log = GetCapturedStderr();
    EXPECT_FALSE(removed.has_value());
    // rfind with position 0 tests for a prefix. The rest of the line is left open because the
    // reason for the failure may be worded differently on each system.
    EXPECT_EQ(log.rfind("vorlamen: could not remove the quick unlock: ", 0), 0U) << log;
    EXPECT_TRUE(std::filesystem::exists(dir / "quick-unlock.json"));
}

TEST(EnrollmentReader, ReadsOnlyTheStrictForm) {
    struct Row {
        const char* name;
        std::string text;
        bool valid;
    };
    // An unknown key is ignored, but a known key given twice is refused even with equal values,
    // and a missing one is refused too. The array form takes its values in the order of the
    // object's keys.
    const std::vector<Row> rows = {
        {"object", R"({"key":"a","sealedUnlockKey":"b","enrolled":"c","passwordConfirmedAt":5})",
         true},
        {"array", R"(["a","b","c",0])", true},
        {"unknown key",
         R"({"x":1,"key":"a","sealedUnlockKey":"b","enrolled":"c","passwordConfirmedAt":5})", true},
        {"no enrolled", R"({"key":"a","sealedUnlockKey":"b","passwordConfirmedAt":5})", false},
        {"negative time",
         R"({"key":"a","sealedUnlockKey":"b","enrolled":"c","passwordConfirmedAt":-1})", false},
        {"time as text",
         R"({"key":"a","sealedUnlockKey":"b","enrolled":"c","passwordConfirmedAt":"5"})", false},
        {"repeated key",
         R"({"key":"a","key":"a","sealedUnlockKey":"b","enrolled":"c","passwordConfirmedAt":5})",
         false},
        {"trailing text",
         R"({"key":"a","sealedUnlockKey":"b","enrolled":"c","passwordConfirmedAt":5},)", false},
        {"short array", R"(["a","b","c"])", false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(read_enrollment(row.text).has_value(), row.valid) << row.name;
    }
    // 18446744073709551615 is the largest unsigned 64-bit number. Passing through a double would
    // round it, so it shows that the time is written and read as an integer.
    const Enrollment record{"a", "b", "c", 18446744073709551615u};
    EXPECT_EQ(
        write_enrollment(record),
        R"({"key":"a","sealedUnlockKey":"b","enrolled":"c","passwordConfirmedAt":18446744073709551615})");
    EXPECT_EQ(read_enrollment(write_enrollment(record)), record);
}

TEST(UsageCountersReader, ReadsOnlyItemIdsToIntegerLists) {
    const std::string id = "0a1b2c3d-4e5f-4071-8293-a4b5c6d7e8f9";
    struct Row {
        const char* name;
        std::string text;
        bool valid;
    };
    // The texts are put together around the id, as in {"<id>":[1]}. The counters are signed
    // 64-bit: 9223372036854775807 and -9223372036854775808 are the two ends and are read, while
    // 9223372036854775808 is one too many and refuses the whole text.
    const std::vector<Row> rows = {
        {"empty object", "{}", true},
        {"one item", R"({")" + id + R"(":[1,-2,9223372036854775807,-9223372036854775808]})", true},
        {"empty list", R"({")" + id + R"(":[]})", true},
        {"repeated id", R"({")" + id + R"(":[1],")" + id + R"(":[2]})", false},
        {"not an id", R"({"item":[1]})", false},
        {"too large", R"({")" + id + R"(":[9223372036854775808]})", false},
        {"fraction", R"({")" + id + R"(":[1.5]})", false},
        {"nested list", R"({")" + id + R"(":[[1]]})", false},
        {"not a list", R"({")" + id + R"(":1})", false},
        {"array", "[]", false},
        {"trailing text", "{} x", false},
        {"bad bytes", "\xc3\x28", false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(read_usage_counters(row.text).has_value(), row.valid) << row.name;
    }
    const auto read = read_usage_counters(R"({")" + id + R"(":[3,4]})");
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), 1u);
    EXPECT_EQ(read->begin()->second, (std::vector<std::int64_t>{3, 4}));
}

}  // namespace
}  // namespace vorlamen::sync
