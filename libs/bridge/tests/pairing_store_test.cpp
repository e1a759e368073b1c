/*
 * Tests the saved browser pairings: cleaning of client names, strict reading of the JSON file, and
 * a store that seals its keys and rewrites the file when it changes. The fixture gives each test
 * its own folder and one MemorySealer that outlives the stores, so calling load() again acts like
 * a restart with the same keyring. Tests either write a file by hand and load it, or change a
 * store and then compare the file, the list and a fresh load. The rule behind most of them is that
 * a failure must not lose a pairing or its key.
 */
#include "bridge/pairing_store.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

#include "platform/testing/fake_random.h"
#include "sync/testing/memory_sealer.h"
#include "vault/base/encoding.h"

namespace vorlamen::bridge {
namespace {

namespace fs = std::filesystem;

// A missing file reads as empty text, so tests that care about the difference ask fs::exists.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& path, std::string_view text) {
    // The stream is a temporary that closes at the end of the statement, so the text is complete
    // on disk before the next load.
    std::ofstream(path, std::ios::binary) << text;
}

// Controls and bidi marks are removed anywhere in the name, white space only at its ends, and the
// result is cut to forty code points, not bytes.
TEST(CleanClientName, Rows) {
    const std::string fifty(50, 'a');
    std::string accents;
    for (int i = 0; i < 50; ++i) {
        // A letter of two bytes: forty of them make the 80 bytes expected below, and a cut by
        // bytes would keep only twenty.
        accents += "\xc3\xa9";
    }
    struct Row {
        const char* name;
        std::string raw;
        std::string expected;
    };
    // Some literals are split because a hex escape takes in all the hex digits that follow: the b
    // after \x85 would otherwise become part of the escape.
    const Row rows[] = {
        {"fifty letters keep forty", fifty, std::string(40, 'a')},
        {"spaces, a bell and a space", "  Chrome\a ", "Chrome"},
        {"only spaces and controls", " \t\x01  \x7f ", ""},
        {"forty letters, a control, more letters", std::string(40, 'b') + "\x02" + "cc",
         std::string(40, 'b')},
        {"non-ASCII cut after forty code points", accents, accents.substr(0, 80)},
        {"C1 controls",
         "a\xc2\x85"
         "b\xc2\x9f",
         "ab"},
        {"bidi controls",
         "a\xe2\x80\xae"
         "b\xe2\x81\xa6"
         "c\xd8\x9c"
         "d\xe2\x80\x8f",
         "abcd"},
        {"white space inside kept, around trimmed", "\xc2\xa0My Browser\xe3\x80\x80", "My Browser"},
        {"invalid UTF-8 counts as U+FFFD per byte", "a\xff\xfe", "a\xef\xbf\xbd\xef\xbf\xbd"},
        {"empty", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(clean_client_name(row.raw), row.expected);
    }
}

// The file name holds the expected result: good_ must be read and anything else refused. A new
// case is added by putting a file in the folder.
TEST(PairingsFileReader, SeedFiles) {
    const fs::path folder = fs::path(VORLAMEN_BRIDGE_TEST_DATA) / "pairings";
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().native();
        SCOPED_TRACE(name);
        const auto read = read_pairings_file(read_file(entry.path()));
        EXPECT_EQ(read.has_value(), name.starts_with("good_"));
        if (!read) {
            const std::string reason = describe(read.error());
            EXPECT_NE(reason.find("struct StoredPairing"), std::string::npos) << reason;
        }
    }
}

TEST(PairingsFileReader, FieldsAndFaults) {
    // A row may be an array in the order id, key, client, created_at, or an object with these
    // fields in any order. The key is base64, so AAEC is the bytes 0, 1, 2, and an empty key is
    // allowed.
    const auto rows = read_pairings_file(
        R"([["id1","AAEC","C1",7],{"client":"C2","created_at":18446744073709551615,"key":"","id":"id2"}])");
    ASSERT_TRUE(rows.has_value());
    ASSERT_EQ(rows->size(), 2u);
    EXPECT_EQ((*rows)[0].id, "id1");
    EXPECT_EQ((*rows)[0].stored_key, (vault::Bytes{0, 1, 2}));
    EXPECT_EQ((*rows)[0].client, "C1");
    EXPECT_EQ((*rows)[0].created_at, 7u);
    EXPECT_EQ((*rows)[1].created_at, std::numeric_limits<std::uint64_t>::max());

    struct Row {
        const char* name;
        const char* text;
        PairingsFileError expected;
    };
    // Each text has a single fault, so the expected error is unambiguous. created_at must be
    // written as a plain unsigned integer: -0 and 2.0 are refused although their values would fit.
    // AB== is refused because B leaves bits set beyond the one byte it encodes.
    const Row faults[] = {
        {"zero bytes", "", PairingsFileError::NotJson},
        {"object", "{}", PairingsFileError::NotArray},
        {"trailing", "[] []", PairingsFileError::TrailingText},
        {"missing", R"([{"id":"a","key":"","client":""}])", PairingsFileError::MissingField},
        {"twice", R"([{"id":"a","key":"","client":"","created_at":1,"key":""}])",
         PairingsFileError::RepeatedField},
        {"negative", R"([["a","","",-3]])", PairingsFileError::InvalidCreated},
        {"minus zero", R"([["a","","",-0]])", PairingsFileError::InvalidCreated},
        {"fraction", R"([["a","","",2.0]])", PairingsFileError::InvalidCreated},
        {"five", R"([["a","","",1,1]])", PairingsFileError::InvalidLength},
        {"a number for an id", R"([[1,"","",1]])", PairingsFileError::InvalidType},
        {"a key not strict", R"([["a","AB==","",1]])", PairingsFileError::InvalidKey},
    };
    for (const Row& row : faults) {
        SCOPED_TRACE(row.name);
        const auto read = read_pairings_file(row.text);
        ASSERT_FALSE(read.has_value());
        EXPECT_EQ(read.error(), row.expected);
    }
    EXPECT_EQ(describe(PairingsFileError::InvalidType),
              "invalid type: expected struct StoredPairing");
}

// A temporary folder and a sealer in memory for each test, with nothing shared between tests.
class PairingStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/vorlamen-pairings-XXXXXX";
        dir_ = ::mkdtemp(pattern);
        sealer_ = std::make_shared<sync::testing::MemorySealer>();
        protector_ = std::make_shared<PairingKeyProtector>(sealer_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Makes a new protector around the same sealer, so keys sealed by an earlier store have to be
    // opened again from the file.
    std::shared_ptr<PairingStore> load() {
        return load_pairings(dir_, std::make_shared<PairingKeyProtector>(sealer_));
    }
    fs::path file() const { return dir_ / "extensions.json"; }

    fs::path dir_;
    // Plays the keyring. It has to outlive the stores, since a different MemorySealer can't open
    // what this one sealed.
    std::shared_ptr<sync::testing::MemorySealer> sealer_;
    std::shared_ptr<PairingKeyProtector> protector_;
};

TEST_F(PairingStoreTest, AddsInOrderWithSealedKeys) {
    auto store = load();
    EXPECT_TRUE(list_pairings(*store).empty());
    EXPECT_FALSE(fs::exists(file())) << "nothing is written before a change";
    const vault::SecretBytes key_one(vault::Bytes(32, 1));
    const vault::SecretBytes key_two(vault::Bytes(32, 2));
    // The name is cleaned on the way in. The time is kept in whole seconds, so the 5 leaves no
    // trace, and a time before 1970 is stored as 0.
    const auto one = add_pairing(*store, key_one, "  Chrome\a ", {1700000000, 5});
    const auto two = add_pairing(*store, key_two, "Brave", {-5, 0});
    ASSERT_TRUE(one.has_value());
    ASSERT_TRUE(two.has_value());
    EXPECT_EQ(one->size(), 32u);
    EXPECT_EQ(one->find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(*one, *two);

    EXPECT_EQ(list_pairings(*store), (std::vector<PairingSummary>{
                                         {*one, "Chrome", 1700000000000ull}, {*two, "Brave", 0}}));
    const std::string text = read_file(file());
    // Neither client name has a space inside, so any space found would come from the JSON layout.
    EXPECT_EQ(text.find(' '), std::string::npos) << "compact";
    EXPECT_TRUE(text.starts_with("[{\"id\":\"" + *one + "\",\"key\":\""));
    EXPECT_LT(text.find(*one), text.find(*two)) << "accept order";

    const auto rows = read_pairings_file(text).value();
    ASSERT_EQ(rows.size(), 2u);
    for (const StoredPairing& row : rows) {
        EXPECT_NE(row.stored_key.size(), 32u) << "no key in the clear";
        // The first 47 bytes start with the label and are equal for both rows; the 80 after them
        // belong to the single key. Together they make the 127 that later tests expect.
        EXPECT_EQ(row.stored_key.size(), 47u + 80u);
        EXPECT_EQ(std::string(row.stored_key.begin(), row.stored_key.begin() + 15),
                  "secret-service:");
    }
    EXPECT_EQ(std::string(rows[0].stored_key.begin(), rows[0].stored_key.begin() + 47),
              std::string(rows[1].stored_key.begin(), rows[1].stored_key.begin() + 47))
        << "one pairings device key";

    // A store loaded afresh must open both keys from the file alone.
    auto again = load();
    EXPECT_EQ(find_pairing_key(*again, *one).value(), key_one);
    EXPECT_EQ(find_pairing_key(*again, *two).value(), key_two);
    EXPECT_FALSE(find_pairing_key(*again, "unknown").has_value());
}

// A stored value of exactly 32 bytes is taken as a key that was never sealed. It works at once,
// and after the next save it is in sealed form like the new one.
TEST_F(PairingStoreTest, ABareKeyIsUsedThenSealed) {
    const vault::Bytes bare(32, 7);
    write_file(file(), R"([{"id":"aa","key":")" + vault::encode_base64(bare) +
                           R"(","client":"Old","created_at":3}])");
    auto store = load();
    EXPECT_EQ(find_pairing_key(*store, "aa").value(), vault::SecretBytes(bare));
    ASSERT_TRUE(add_pairing(*store, vault::SecretBytes(vault::Bytes(32, 8)), "New", {9, 0}));
    const auto rows = read_pairings_file(read_file(file())).value();
    for (const StoredPairing& row : rows) {
        // The old row counts too: saving a new pairing must not write the bare key back.
        EXPECT_EQ(row.stored_key.size(), 127u) << row.id;
    }
    EXPECT_EQ(find_pairing_key(*load(), "aa").value(), vault::SecretBytes(bare));
}

TEST_F(PairingStoreTest, AKeyThatDoesNotOpenStaysListedEmpty) {
    auto store = load();
    const auto id = add_pairing(*store, vault::SecretBytes(vault::Bytes(32, 1)), "C", {1, 0});
    ASSERT_TRUE(id.has_value());
    auto other = std::make_shared<sync::testing::MemorySealer>();
    auto reloaded = load_pairings(dir_, std::make_shared<PairingKeyProtector>(other));
    ASSERT_EQ(list_pairings(*reloaded).size(), 1u);
    // An id that is stored but whose key can't be opened gives an empty key, while an unknown id
    // gives no value at all. Callers have to check for both.
    EXPECT_TRUE(find_pairing_key(*reloaded, *id).value().empty());
    // Saving keeps the value it could not open, so a keyring that comes back still opens it.
    ASSERT_TRUE(add_pairing(*reloaded, vault::SecretBytes(vault::Bytes(32, 2)), "D", {1, 0}));
    EXPECT_EQ(find_pairing_key(*load(), *id).value(), vault::SecretBytes(vault::Bytes(32, 1)));
}

// A file that can't be read must not block the start or be overwritten by the next save. It is
// renamed to .bad with its content unchanged, the store starts empty, and the reason goes to
// stderr.
TEST_F(PairingStoreTest, UnreadableFilesAreKeptAside) {
    for (const char* text : {"", "[{\"id\":1}]", "[] x"}) {
        SCOPED_TRACE(text);
        write_file(file(), text);
        ::testing::internal::CaptureStderr();
        auto store = load();
        const std::string logged = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(list_pairings(*store).empty());
        EXPECT_FALSE(fs::exists(file()));
        // The rounds share one folder, so a newer unreadable file replaces the .bad file of the
        // round before.
        EXPECT_EQ(read_file(dir_ / "extensions.json.bad"), text);
        EXPECT_TRUE(logged.starts_with("vorlamen: the saved browser extensions can't be read: "))
            << logged;
        EXPECT_NE(logged.find("struct StoredPairing"), std::string::npos) << logged;
    }
    ::testing::internal::CaptureStderr();
    // The last load has already moved the file away; this makes sure it is missing, and fs::remove
    // accepts a file that isn't there.
    fs::remove(file());
    (void)load();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "a missing file is silent";
}

TEST_F(PairingStoreTest, FailuresChangeNothing) {
    auto store = load();
    const auto kept = add_pairing(*store, vault::SecretBytes(vault::Bytes(32, 1)), "A", {1, 0});
    ASSERT_TRUE(kept.has_value());
    const std::string before = read_file(file());

    // The sealer fails first and the random generator second, so add_pairing is stopped at two
    // different steps. Neither may leave a row in the list or touch the file.
    sealer_->fail_with(sync::DeviceKeyError::Unavailable);
    const auto no_keys = add_pairing(*store, vault::SecretBytes(vault::Bytes(32, 2)), "B", {1, 0});
    ASSERT_FALSE(no_keys.has_value());
    EXPECT_EQ(no_keys.error(), make_error_code(PairingKeyError::KeysUnavailable));
    // Must be undone here, or the next failure could come from the sealer instead of the random
    // generator.
    sealer_->fail_with(std::nullopt);

    platform::testing::FailingRandom no_random;
    EXPECT_FALSE(
        add_pairing(*store, vault::SecretBytes(vault::Bytes(32, 2)), "B", {1, 0}, no_random));
    EXPECT_EQ(list_pairings(*store).size(), 1u);
    EXPECT_EQ(read_file(file()), before);

    // A folder where the temporary file goes makes the save fail.
    fs::create_directory(dir_ / "extensions.tmp");
    const auto removed = remove_pairing(*store, *kept);
    ASSERT_FALSE(removed.has_value());
    EXPECT_EQ(list_pairings(*store).size(), 1u) << "put back";
    EXPECT_EQ(read_file(file()), before);
    fs::remove(dir_ / "extensions.tmp");
    // An unknown id is not an error: the call succeeds and returns false.
    EXPECT_EQ(remove_pairing(*store, "not stored").value(), false);
    EXPECT_EQ(remove_pairing(*store, *kept).value(), true);
    // Removing the last pairing leaves an empty array, not a missing file.
    EXPECT_EQ(read_file(file()), "[]");
}

// An empty key is neither a bare key nor a sealed one. It is kept as it is when another pairing is
// saved, so it can't turn into a sealed value that opens to nothing.
TEST_F(PairingStoreTest, AnEmptyValueStaysEmpty) {
    write_file(file(), R"([["a","","x",1]])");
    auto store = load();
    EXPECT_TRUE(find_pairing_key(*store, "a").value().empty());
    ASSERT_TRUE(add_pairing(*store, vault::SecretBytes(vault::Bytes(32, 1)), "y", {2, 0}));
    const auto rows = read_pairings_file(read_file(file())).value();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows[0].stored_key.empty()) << "nothing sealed for a pairing without a key";
    EXPECT_EQ(rows[1].stored_key.size(), 127u);
}

TEST_F(PairingStoreTest, SummariesSaturate) {
    // The file has seconds and the summary milliseconds, so the value is multiplied by 1000.
    // 18446744073709552 is the smallest count that no longer fits in 64 bits; a wrapped product
    // would show a date near 1970, so the result stops at the maximum.
    write_file(file(), R"([["a","","x",18446744073709551615],["b","","y",18446744073709552]])");
    const auto summaries = list_pairings(*load());
    ASSERT_EQ(summaries.size(), 2u);
    EXPECT_EQ(summaries[0].created_at_ms, std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(summaries[1].created_at_ms, std::numeric_limits<std::uint64_t>::max());
}

}  // namespace
}  // namespace vorlamen::bridge
