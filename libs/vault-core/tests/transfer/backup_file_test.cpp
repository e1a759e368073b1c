// The encrypted backup: round trips through our code and an independent Python reader and writer,
// every failure kind of the reader, the caps on key derivation, and what failures leave in
// memory.

#include "vault/transfer/backup_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/testing/fake_random.h"
#include "platform/testing/fixed_clock.h"
#include "platform/testing/large_tests.h"
#include "vault/base/encoding.h"
#include "vault/base/sealed_box.h"
#include "vault/crypto/password_hash.h"
#include "vault/testing/released_blocks.h"
#include "vault/testing/sample_items.h"

#include "bounded_import.h"

namespace vorlamen::vault {
namespace {

using Json = nlohmann::ordered_json;
using platform::testing::FailingRandom;
using platform::testing::FixedClock;

// Holds spaces, so the shell commands below wrap it in single quotes; a single quote inside it
// would break them.
constexpr std::string_view password = "correct horse battery staple";
// In milliseconds, as FixedClock takes them. The value needs more than 32 bits and ends in
// non-zero milliseconds, so a narrowing or a cut to whole seconds would show up in exported_at.
constexpr std::int64_t written_at = 1'750'000'123'456;
// In KiB, so 8 MiB: it keeps each key derivation cheap, as nearly every test here runs at least
// one.
constexpr std::uint32_t small_memory = 8192;

// The length is passed along, so zero bytes inside the data do not end the string.
std::string text_of(const SecretBytes& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Keeps the order of sample_items(), which lets a test use one index for both an item and its
// sample's name.
std::vector<Item> golden_items() {
    std::vector<Item> items;
    for (const testing::SampleItem& sample : testing::sample_items()) {
        items.push_back(sample.make());
    }
    return items;
}

// Salt and nonce come from the system's random source, so two calls with the same items give
// different files. EXPECT does not stop the caller, hence the empty string on failure instead of a
// dereference of the error.
std::string encode(const std::vector<Item>& items, std::uint32_t parallelism = 1) {
    FixedClock clock(written_at);
    auto file = encode_backup(items, password, small_memory, 1, parallelism, clock,
                              platform::system_random());
    EXPECT_TRUE(file.has_value());
    return file ? text_of(*file) : std::string();
}

// The compact contents our writer seals: the items' own JSON, in order.
std::string expected_plaintext(const std::vector<Item>& items, std::int64_t exported_at) {
    std::string text = R"({"exported_at":)" + std::to_string(exported_at) + R"(,"items":[)";
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The comma goes before every item but the first, so no items give "items":[] and two give
        // one comma between them.
        text += (i > 0 ? "," : "") + text_of(*items[i].to_json());
    }
    return text + "]}";
}

// A file sealed by hand under any header, for envelopes the writer never makes.
std::string seal_by_hand(BackupFile file, std::string_view plaintext,
                         std::string_view with_password = password) {
    // The key is derived from the header's own settings, so the header must hold values that
    // derivation accepts and a salt of exactly kdf_salt_bytes, which is copied into a fixed-size
    // field.
    KdfParams params;
    const auto salt = decode_base64url(file.kdf.salt);
    EXPECT_TRUE(salt && salt->size() == kdf_salt_bytes);
    std::copy(salt->begin(), salt->end(), params.salt.begin());
    params.memory_kib = file.kdf.memory_kib;
    params.iterations = file.kdf.iterations;
    params.parallelism = file.kdf.parallelism;
    const auto key = derive_password_hash(with_password, params);
    EXPECT_TRUE(key.has_value());
    // The header text is sealed along with the contents as associated data, so it must be the same
    // bytes the reader rebuilds later. It covers format, version, cipher and kdf but not nonce and
    // ciphertext, which is why those two can be filled in after sealing.
    const std::string header = *write_backup_header(file);
    const auto sealed = seal_with_random_nonce(
        KeyView(key->data(), key_bytes),
        {reinterpret_cast<const std::uint8_t*>(header.data()), header.size()},
        {reinterpret_cast<const std::uint8_t*>(plaintext.data()), plaintext.size()});
    file.nonce = encode_base64url(sealed->nonce);
    file.ciphertext = encode_base64url(sealed->ciphertext);
    return *write_backup_file(file);
}

// Complete except for nonce and ciphertext, which seal_by_hand or the caller must add. The salt is
// a constant, so files made from it with the same password and costs share one derived key and
// differ in their random nonce.
BackupFile small_header() {
    BackupFile file;
    file.format = backup_format;
    file.version = backup_version;
    file.cipher = backup_cipher;
    file.kdf = {std::string(backup_kdf_algorithm), small_memory, 1, 1,
                encode_base64url(Bytes(kdf_salt_bytes, 0x42))};
    return file;
}

// The shortest contents used here that still read: a time and an empty list.
std::string_view empty_contents = R"({"exported_at":5,"items":[]})";

// --- the Python reference ------------------------------------------------------------------------

class TempFile {
  public:
    // The process id keeps test processes running side by side apart, and the counter keeps
    // several files within one process apart.
    explicit TempFile(std::string_view contents)
        : path_(std::filesystem::temp_directory_path() /
                ("backup_test_" + std::to_string(::getpid()) + "_" + std::to_string(next_++))) {
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before another process is given its path.
        std::ofstream(path_, std::ios::binary) << contents;
    }
    // The file goes with the object, so the object must outlive each command that reads its path.
    ~TempFile() { std::filesystem::remove(path_); }
    std::string path() const { return path_.string(); }

  private:
    static inline int next_ = 0;
    std::filesystem::path path_;
};

// What the reference script prints, or nothing when it exits with a failure.
std::optional<std::string> run_reference(const std::string& arguments) {
    // The whole line passes through a shell, so callers quote what needs it and may redirect input
    // with <. The pipe carries standard output alone; error messages from the script are not part
    // of the result.
    const std::string command = "/usr/bin/python3 " + std::string(VORLAMEN_TRANSFER_TESTS_DIR) +
                                "/backup_reference.py " + arguments;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return std::nullopt;
    }
    std::string out;
    char buffer[4096];
    std::size_t n = 0;
    // Reads to the end before closing: a script that is still writing when the pipe closes could
    // be ended by that and count as failed.
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        out.append(buffer, n);
    }
    // pclose waits for the script and gives its exit status, so output printed before a failure is
    // thrown away.
    return pclose(pipe) == 0 ? std::optional(out) : std::nullopt;
}

// Encodes the golden items at the given cost, lets the script decrypt the saved file, and compares
// the plaintext byte for byte, so member order and spacing count as well as values. It returns
// nothing because ASSERT can only leave a void function.
void expect_reference_opens(std::uint32_t memory_kib, std::uint32_t iterations,
                            std::uint32_t parallelism) {
    const std::vector<Item> items = golden_items();
    FixedClock clock(written_at);
    const auto file = encode_backup(items, password, memory_kib, iterations, parallelism, clock);
    ASSERT_TRUE(file.has_value());
    const TempFile saved(text_of(*file));
    const auto plaintext =
        run_reference("open " + saved.path() + " '" + std::string(password) + "'");
    ASSERT_TRUE(plaintext.has_value());
    EXPECT_EQ(*plaintext, expected_plaintext(items, written_at));
}

// The lane count enters the Argon2 computation and splits the memory: 8192 KiB over four lanes is
// 2048 KiB each. A mismatch in lane handling would give another key, and the script could not open
// the file.
TEST(BackupReference, OpensOurFileToTheSameItems) {
    {
        SCOPED_TRACE("one lane");
        expect_reference_opens(small_memory, 1, 1);
    }
    {
        SCOPED_TRACE("four lanes");
        expect_reference_opens(small_memory, 1, 4);
    }
}

// The cost the export writes; takes seconds and a gigabyte, so run on request only.
TEST(BackupReference, DISABLED_OpensAFileAtTheExportCost) {
    // 1,048,576 KiB is 1 GiB, with two passes and four lanes. The DISABLED_ prefix makes
    // GoogleTest leave the test out unless disabled tests are asked for.
    expect_reference_opens(1'048'576, 2, 4);
}

// The opposite direction: the script writes the file and our reader opens it, so an error shared
// by our own writer and reader cannot hide.
TEST(BackupReference, ItsFileOpensToTheGoldenItems) {
    std::string lines;
    for (const testing::SampleItem& sample : testing::sample_items()) {
        std::string golden =
            testing::read_golden(VORLAMEN_ITEM_GOLDEN_DIR, std::string(sample.name) + ".full.json");
        ASSERT_FALSE(golden.empty()) << sample.name;
        // Dumping without an indent puts each item on one line, however its golden file is laid
        // out. The ordered JSON type keeps the members in the file's order.
        lines += Json::parse(golden).dump() + "\n";
    }
    const TempFile items_file(lines);
    // 77 is the export time handed to the script, and it must come back as exported_at.
    const auto file =
        run_reference("write '" + std::string(password) + "' 8192 1 1 77 < " + items_file.path());
    ASSERT_TRUE(file.has_value());
    auto contents = decode_backup(*file, password);
    ASSERT_TRUE(contents.has_value()) << describe(contents.error());
    EXPECT_EQ(contents->exported_at, 77);
    const std::vector<Item> expected = golden_items();
    // Has to stop the test on a mismatch, because the loop below indexes both lists by the same
    // count.
    ASSERT_EQ(contents->items.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(contents->items[i], expected[i]) << testing::sample_items()[i].name;
    }
}

// --- writing -------------------------------------------------------------------------------------

TEST(BackupWriting, ReadsBackTheSameItemsAndTime) {
    const std::vector<Item> items = golden_items();
    const std::string file = encode(items);
    // The written file ends at its closing brace, without a line feed.
    EXPECT_NE(file.back(), '\n');
    auto contents = decode_backup(file, password);
    ASSERT_TRUE(contents.has_value()) << describe(contents.error());
    EXPECT_EQ(contents->exported_at, written_at);
    EXPECT_EQ(contents->items, items);
}

TEST(BackupWriting, WritesTheLayoutInOrder) {
    const std::string text = encode({testing::sample_login()});
    // The writer of a whole file and the envelope writer give the same bytes.
    const auto envelope = parse_backup_file(text);
    ASSERT_TRUE(envelope.has_value());
    // Parsing into the envelope and writing it again loses nothing and changes no spacing, which
    // ties the two writers to one layout.
    EXPECT_EQ(write_backup_file(*envelope), text);
    // Json is the ordered type, so the keys come out as they stand in the text; the plain type
    // would sort them and the check of their order would mean nothing.
    const Json file = Json::parse(text);
    std::vector<std::string> keys;
    for (const auto& [key, value] : file.items()) {
        keys.push_back(key);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"format", "version", "cipher", "kdf", "nonce",
                                              "ciphertext"}));
    EXPECT_EQ(file["format"], "vorlamen-backup");
    EXPECT_EQ(file["version"], 1);
    EXPECT_EQ(file["cipher"], "xchacha20poly1305");
    // The salt is random, so it is taken from the file itself and put into the expected text; the
    // other kdf values and their order are fixed.
    EXPECT_EQ(
        file["kdf"].dump(),
        R"({"algorithm":"argon2id","memory_kib":8192,"iterations":1,"parallelism":1,"salt":")" +
            file["kdf"]["salt"].get<std::string>() + "\"}");
}

TEST(BackupWriting, NoItemsWriteAnEmptyListAndReadBackNone) {
    // One saved file serves both readers: the script first, then our own, which reads the same
    // bytes back from disk.
    const TempFile saved(encode({}));
    const auto plaintext =
        run_reference("open " + saved.path() + " '" + std::string(password) + "'");
    ASSERT_TRUE(plaintext.has_value());
    EXPECT_EQ(*plaintext, R"({"exported_at":)" + std::to_string(written_at) + R"(,"items":[]})");
    std::ifstream in(saved.path(), std::ios::binary);
    // The empty braces make the end iterator, so the whole file is read, white space included.
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    auto contents = decode_backup(text, password);
    ASSERT_TRUE(contents.has_value());
    EXPECT_TRUE(contents->items.empty());
}

// Items, password and time are equal, so the random draws alone can make the files differ. A nonce
// used twice under one key would break the cipher's secrecy, and a shared salt would give both
// files the same key.
TEST(BackupWriting, TwoEncodingsDifferInSaltAndNonce) {
    const std::vector<Item> items = golden_items();
    const Json first = Json::parse(encode(items));
    const Json second = Json::parse(encode(items));
    EXPECT_NE(first["kdf"]["salt"], second["kdf"]["salt"]);
    EXPECT_NE(first["nonce"], second["nonce"]);
}

TEST(BackupWriting, FailuresAreOneErrorAndLeaveNoSecret) {
    std::vector<Item> bad_text = golden_items();
    // The byte 0xFF never occurs in UTF-8. Only the last item is bad, so text of the good ones
    // before it may already have been written when the failure comes.
    bad_text.back().notes = SecretString("\xFF not UTF-8");
    struct Row {
        const char* name;
        const std::vector<Item>* items;
        std::uint32_t memory_kib;
        std::uint32_t iterations;
        std::uint32_t parallelism;
        // How many bytes FailingRandom hands out before it fails. 0 stops at the salt;
        // kdf_salt_bytes is just enough for the salt and stops at the nonce, which is drawn after
        // it. 64 covers both, 16 + 24 = 40.
        std::size_t good_random_bytes;
        VaultErrorKind kind;
    };
    const std::vector<Item> items = golden_items();
    // 4,194,304 KiB is 4 GiB, far over the cap, while the row after it sits one KiB over and pins
    // the exact edge. The cost rows have enough random bytes, so their error cannot come from the
    // random source.
    const Row rows[] = {
        {"memory above the backup cap", &items, 4'194'304, 1, 1, 64,
         VaultErrorKind::InvalidKdfParams},
        {"memory just above the cap", &items, max_backup_kdf_memory_kib + 1, 1, 1, 64,
         VaultErrorKind::InvalidKdfParams},
        {"nine passes", &items, small_memory, 9, 1, 64, VaultErrorKind::InvalidKdfParams},
        {"no lanes", &items, small_memory, 1, 0, 64, VaultErrorKind::InvalidKdfParams},
        {"the salt cannot be drawn", &items, small_memory, 1, 1, 0, VaultErrorKind::Random},
        {"the nonce cannot be drawn", &items, small_memory, 1, 1, kdf_salt_bytes,
         VaultErrorKind::Random},
        {"a text that is not UTF-8", &bad_text, small_memory, 1, 1, 64,
         VaultErrorKind::Serialization},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Must be in place before the call, since it reports on memory released while encoding
        // fails.
        testing::ReleasedBlocks released;
        FixedClock clock(written_at);
        FailingRandom random(row.good_random_bytes);
        const auto file = encode_backup(*row.items, password, row.memory_kib, row.iterations,
                                        row.parallelism, clock, random);
        ASSERT_FALSE(file.has_value());
        EXPECT_EQ(file.error().kind(), row.kind);
        EXPECT_TRUE(released.all_zeroed());
    }
}

// --- reading -------------------------------------------------------------------------------------

// The writer's file with one change made to its JSON.
std::string changed(const std::string& file, const std::function<void(Json&)>& change,
                    int indent = 2) {
    // Parsing and dumping with an indent of 2 keeps the written style, so a row differs from the
    // real file by its one change; -1 gives compact text. No new seal is made, so a changed header
    // value no longer matches the old one.
    Json json = Json::parse(file);
    change(json);
    return json.dump(indent);
}

std::string with_salt_bytes(std::size_t count) {
    BackupFile file = small_header();
    file.kdf.salt = encode_base64url(Bytes(count, 0x42));
    file.nonce = encode_base64url(Bytes(nonce_bytes, 1));
    // Nonce and salt are filled with constants and nothing is sealed. The nonce has the right
    // length, so the salt's length is the fault the reader meets; it must answer Invalid before it
    // tries to decrypt.
    file.ciphertext = encode_base64url(Bytes(40, 2));
    return *write_backup_file(file);
}

TEST(BackupReading, EachEnvelopeGivesItsKind) {
    const std::vector<Item> items = {testing::sample_login()};
    const std::string file = encode(items);
    // The version is part of the sealed header, so both versions are sealed by hand. Editing the
    // number in a finished file would break the seal, and the answer could then come from that
    // instead of from the version.
    BackupFile version_zero = small_header();
    version_zero.version = 0;
    BackupFile version_two = small_header();
    version_two.version = 2;
    // Sealed correctly but without items, so decryption succeeds and the failure comes from
    // reading the contents.
    const std::string bad_contents = seal_by_hand(small_header(), R"({"exported_at":1})");

    struct Row {
        const char* name;
        std::string text;
        std::optional<ImportError> error;  // nothing: it opens
    };
    // Header values that are well formed but differ from the sealed ones give WrongPassword,
    // because the key or the header bytes no longer match; even an unknown cipher name ends there.
    // Values with a wrong length, range or type give Invalid. The nonce of 32 plus signs would be
    // 24 bytes in standard base64, 32 * 6 / 8, so its alphabet is at fault and not its length.
    const Row rows[] = {
        {"as written", file, std::nullopt},
        {"members reordered",
         changed(file,
                 [](Json& json) {
                     // Opens all the same, because the header is rebuilt from the values in a
                     // fixed order and not taken from the file's text.
                     Json reordered = Json::object();
                     for (const char* key :
                          {"ciphertext", "kdf", "nonce", "cipher", "version", "format"}) {
                         reordered[key] = json[key];
                     }
                     Json kdf = Json::object();
                     for (const char* key :
                          {"salt", "parallelism", "iterations", "memory_kib", "algorithm"}) {
                         kdf[key] = json["kdf"][key];
                     }
                     // Replaces the value at the key's existing place, so the new outer order
                     // stays.
                     reordered["kdf"] = kdf;
                     json = reordered;
                 }),
         std::nullopt},
        {"re-indented",
         changed(
             file, [](Json&) {}, 7),
         std::nullopt},
        {"compact",
         changed(
             file, [](Json&) {}, -1),
         std::nullopt},
        {"unknown members",
         changed(file,
                 [](Json& json) {
                     // Unknown members do not enter the rebuilt header, so they leave the seal
                     // intact at both levels.
                     json["breached"] = Json::array({1, 2});
                     json["kdf"]["pepper"] = nullptr;
                 }),
         std::nullopt},
        {"a byte-order mark", "\xEF\xBB\xBF" + file, std::nullopt},
        {"version 0 sealed as such", seal_by_hand(version_zero, empty_contents), std::nullopt},
        {"version 2", seal_by_hand(version_two, empty_contents), ImportError::NewerVersion},
        {"the cipher's name changed",
         changed(file, [](Json& json) { json["cipher"] = "aes256gcm"; }),
         ImportError::WrongPassword},
        {"the algorithm's name changed",
         changed(file, [](Json& json) { json["kdf"]["algorithm"] = "argon2i"; }),
         ImportError::WrongPassword},
        {"another salt",
         changed(
             file,
             [](Json& json) { json["kdf"]["salt"] = encode_base64url(Bytes(kdf_salt_bytes, 7)); }),
         ImportError::WrongPassword},
        {"another memory size",
         changed(file, [](Json& json) { json["kdf"]["memory_kib"] = small_memory + 8; }),
         ImportError::WrongPassword},
        {"a changed ciphertext",
         changed(file,
                 [](Json& json) {
                     std::string text = json["ciphertext"];
                     // Swaps one symbol for another of the alphabet: an A becomes B, and every
                     // other symbol becomes A. The text still decodes to the same length, so the
                     // failure comes from the seal and not from the encoding.
                     text[10] = text[10] == 'A' ? 'B' : 'A';
                     json["ciphertext"] = text;
                 }),
         ImportError::WrongPassword},
        {"a 15-byte salt", with_salt_bytes(15), ImportError::Invalid},
        {"a 17-byte salt", with_salt_bytes(17), ImportError::Invalid},
        {"a 23-byte nonce",
         changed(file,
                 [](Json& json) { json["nonce"] = encode_base64url(Bytes(nonce_bytes - 1, 3)); }),
         ImportError::Invalid},
        {"a padded salt",
         changed(file,
                 [](Json& json) {
                     // The base64url text is written without padding, and a padded form of the
                     // same bytes is refused.
                     json["kdf"]["salt"] = json["kdf"]["salt"].get<std::string>() + "==";
                 }),
         ImportError::Invalid},
        {"standard base64 characters",
         changed(file, [](Json& json) { json["nonce"] = std::string(32, '+'); }),
         ImportError::Invalid},
        {"a slash in the ciphertext",
         changed(file, [](Json& json) { json["ciphertext"] = "ab/c"; }), ImportError::Invalid},
        {"no lanes", changed(file, [](Json& json) { json["kdf"]["parallelism"] = 0; }),
         ImportError::Invalid},
        {"4 GiB of memory",
         changed(file, [](Json& json) { json["kdf"]["memory_kib"] = 4'194'304; }),
         ImportError::Invalid},
        {"nine passes", changed(file, [](Json& json) { json["kdf"]["iterations"] = 9; }),
         ImportError::Invalid},
        {"a version above 32 bits",
         changed(file, [](Json& json) { json["version"] = 4'294'967'296ULL; }),
         ImportError::Invalid},
        {"a negative version", changed(file, [](Json& json) { json["version"] = -1; }),
         ImportError::Invalid},
        {"a fractional version", changed(file, [](Json& json) { json["version"] = 1.0; }),
         ImportError::Invalid},
        {"no nonce", changed(file, [](Json& json) { json.erase("nonce"); }), ImportError::Invalid},
        {"no salt", changed(file, [](Json& json) { json["kdf"].erase("salt"); }),
         ImportError::Invalid},
        {"a repeated cipher", R"({"format":"vorlamen-backup","cipher":"a","cipher":"b"})",
         ImportError::Invalid},
        {"text after the object", file + " x", ImportError::Unrecognized},
        {"the format in the wrong case",
         changed(file, [](Json& json) { json["format"] = "Vorlamen-backup"; }),
         ImportError::Unrecognized},
        {"only the format in an array", R"(["vorlamen-backup"])", ImportError::Invalid},
        {"bytes that are not UTF-8", file.substr(0, file.size() - 1) + "\xC3",
         ImportError::Unrecognized},
        {"contents that do not read", bad_contents, ImportError::Invalid},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto contents = decode_backup(row.text, password);
        if (!row.error) {
            // ASSERT leaves the whole test here, so rows after a failing one are not tried.
            ASSERT_TRUE(contents.has_value()) << describe(contents.error());
            continue;
        }
        ASSERT_FALSE(contents.has_value());
        EXPECT_EQ(contents.error(), *row.error) << describe(contents.error());
    }
}

// The writer's file with the first `from` replaced by `to`.
std::string replaced(std::string file, std::string_view from, std::string_view to) {
    // A pattern that does not occur is reported, so a change of the written layout cannot leave a
    // row testing an unchanged file. The first match counts: a line feed followed directly by } is
    // the end of the outer object, because the brace that closes kdf is indented.
    const std::size_t at = file.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return file.replace(at, from.size(), to);
}

// Files that keep the written layout but for one value's form read as the JSON reader reads them.
TEST(BackupReading, NearlyTheWrittenLayoutReadsAsJson) {
    const std::string file = encode({testing::sample_login()});
    // The searched text is 15 characters long, so this is the index of the first ciphertext
    // symbol.
    const std::size_t symbols = file.find("\"ciphertext\": \"") + 15;
    const std::string escaped_symbol = file.substr(0, symbols) + "\\u00" +
                                       encode_hex(as_bytes(file.substr(symbols, 1))) +
                                       file.substr(symbols + 1);
    struct Row {
        const char* name;
        std::string text;
        std::optional<ImportError> error;  // nothing: it opens
    };
    // A leading zero is not JSON and gives Unrecognized, while 4294967297 is valid JSON and too
    // large. It is 2^32 + 1, which would pass as version 1 if it were cut to 32 bits. The written
    // file ends in a quote, a line feed and a brace; cutting three characters and adding the last
    // two back leaves the string open.
    const Row rows[] = {
        {"a line feed after the object", file + "\n", std::nullopt},
        {"an escaped letter of the format",
         replaced(file, "\"vorlamen-backup\"", "\"vorlamen\\u002dbackup\""), std::nullopt},
        {"an escaped ciphertext symbol", escaped_symbol, std::nullopt},
        {"a version with a leading zero", replaced(file, "\"version\": 1,", "\"version\": 01,"),
         ImportError::Unrecognized},
        {"a version past 32 bits", replaced(file, "\"version\": 1,", "\"version\": 4294967297,"),
         ImportError::Invalid},
        {"a negative memory", replaced(file, "\"memory_kib\": ", "\"memory_kib\": -"),
         ImportError::Invalid},
        {"a nonce outside the alphabet", replaced(file, "\"nonce\": \"", "\"nonce\": \"+"),
         ImportError::Invalid},
        {"another format of the same alphabet",
         replaced(file, "\"vorlamen-backup\"", "\"vorlamen-backup2\""), ImportError::Unrecognized},
        {"the ciphertext's closing quote cut", file.substr(0, file.size() - 3) + "\n}",
         ImportError::Unrecognized},
        {"a second ciphertext", replaced(file, "\n}", ",\n  \"ciphertext\": \"AAAA\"\n}"),
         ImportError::Invalid},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto contents = decode_backup(row.text, password);
        if (!row.error) {
            ASSERT_TRUE(contents.has_value()) << describe(contents.error());
            continue;
        }
        ASSERT_FALSE(contents.has_value());
        EXPECT_EQ(contents.error(), *row.error) << describe(contents.error());
    }
}

TEST(BackupReading, AWrongPasswordIsWrongPassword) {
    const std::string file = encode({testing::sample_login()});
    // Only the case of the first letter differs. The answer is the same one a changed ciphertext
    // gets, since a failed seal does not tell the two apart.
    EXPECT_EQ(decode_backup(file, "Correct horse battery staple").error(),
              ImportError::WrongPassword);
}

// The size bound's rule at a bound of a few KiB: a file padded to exactly the bound opens, one
// byte more is TooLarge.
TEST(BackupReading, ReadsUpToItsSizeBound) {
    constexpr std::size_t bound = 4096;
    std::string file = seal_by_hand(small_header(), empty_contents);
    // Needed before the resize, which would cut a longer file instead of padding it.
    ASSERT_LT(file.size(), bound);
    // Spaces after the object are plain JSON white space, so the padding changes the size and
    // nothing else.
    file.resize(bound, ' ');
    EXPECT_TRUE(transfer_detail::decode_backup_within(file, password, bound).has_value());
    file.push_back(' ');
    EXPECT_EQ(transfer_detail::decode_backup_within(file, password, bound).error(),
              ImportError::TooLarge);
}

// The public reader's bound is max_import_bytes: a file of exactly that size passes the size
// check and is refused by the next one, at its first byte; one byte more is TooLarge.
TEST(BackupReading, ItsSizeBoundIsTheImportLimit) {
    std::string file;
    // Room for one byte more keeps the later push_back from copying the whole buffer to a larger
    // one.
    file.reserve(max_import_bytes + 1);
    file.resize(max_import_bytes, ' ');
    file[0] = '\xFF';
    EXPECT_EQ(decode_backup(file, password).error(), ImportError::Unrecognized);
    file.push_back(' ');
    EXPECT_EQ(decode_backup(file, password).error(), ImportError::TooLarge);
}

// A whole 256 MiB file read through to its contents: about two minutes under the sanitizers.
TEST(BackupReading, ReadsUpToTheImportLimit) {
    // Runs only where large tests are switched on; the two tests above check the same bound at
    // little cost.
    if (!platform::testing::large_tests_on()) {
        GTEST_SKIP() << platform::testing::large_tests_skipped;
    }
    std::string file = seal_by_hand(small_header(), empty_contents);
    file.resize(max_import_bytes, ' ');
    EXPECT_TRUE(decode_backup(file, password).has_value());
    file.push_back(' ');
    EXPECT_EQ(decode_backup(file, password).error(), ImportError::TooLarge);
}

TEST(BackupReading, FailuresLeaveNoSecret) {
    const std::string file = encode({testing::sample_login(), testing::sample_identity()});
    // The first item reads and the second does not, so a complete login with its secrets already
    // exists when the failure comes and has to be wiped too.
    const std::string bad_item = seal_by_hand(
        small_header(), R"({"exported_at":1,"items":[)" +
                            text_of(*testing::sample_login().to_json()) + R"(,{"id":"x"}]})");
    struct Row {
        const char* name;
        std::string text;
        // Inside the table below, the bare name password still means the constant of the file;
        // this member is reached through row.
        std::string_view password;
        ImportError error;
    };
    const Row rows[] = {
        {"a wrong password", file, "wrong", ImportError::WrongPassword},
        {"an item that does not read after one that does", bad_item, password,
         ImportError::Invalid},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        testing::ReleasedBlocks released;
        const auto contents = decode_backup(row.text, row.password);
        ASSERT_FALSE(contents.has_value());
        EXPECT_EQ(contents.error(), row.error);
        // With nothing released, the check for zeroed blocks would prove nothing, so at least one
        // block must have been seen.
        EXPECT_GT(released.count(), 0U);
        EXPECT_TRUE(released.all_zeroed());
    }
}

// --- the parts -----------------------------------------------------------------------------------

TEST(BackupProbe, TellsABackupFromOtherJson) {
    struct Row {
        const char* text;
        bool backup;
    };
    // The format must be a string directly in the outer object and appear once, or be the only
    // element of an array. The text must be valid JSON to its end, so a match before broken text
    // does not count. A leading byte-order mark gives false here, although decode_backup opens
    // such a file.
    const Row rows[] = {
        {R"({"format":"vorlamen-backup"})", true},
        {R"( {"a":[1,{"b":null}],"format":"vorlamen-backup","c":{}} )", true},
        {R"(["vorlamen-backup"])", true},
        {R"(["vorlamen-backup","x"])", false},
        {R"([])", false},
        {R"([["vorlamen-backup"]])", false},
        {R"({"format":"Vorlamen-backup"})", false},
        {R"({"format":"vorlamen-backup","format":"vorlamen-backup"})", false},
        {R"({"format":["vorlamen-backup"]})", false},
        {R"({"x":{"format":"vorlamen-backup"}})", false},
        {R"({"format":"vorlamen-backup"} x)", false},
        {R"({"format":"vorlamen-backup","x":tru})", false},
        {"\xEF\xBB\xBF{\"format\":\"vorlamen-backup\"}", false},
        {R"("vorlamen-backup")", false},
        {"", false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(probe_backup_format(row.text), row.backup) << row.text;
    }
    std::string deep = R"({"format":"vorlamen-backup","x":)";
    // The brackets are balanced, so depth is the only thing wrong: 127 arrays inside the object
    // make 128 levels, and the probe answers false despite the matching format.
    deep += std::string(127, '[') + std::string(127, ']') + "}";
    EXPECT_FALSE(probe_backup_format(deep));
}

TEST(BackupContentsReader, ReadsEitherFormAndRefusesTheRest) {
    const std::string login = text_of(*testing::sample_login().to_json());
    struct Row {
        const char* name;
        std::string text;
        std::optional<std::int64_t> exported_at;  // nothing: refused
        std::size_t items;
    };
    // The array form holds exactly the time and then the items. Negative times are accepted, and
    // 9223372036854775808 is 2^63, one more than a signed 64-bit number holds. A repeated member
    // is refused instead of letting the last one win.
    const Row rows[] = {
        {"an object", R"({"exported_at":-5,"items":[)" + login + "]}", -5, 1},
        {"unknown members", R"({"breached":[1],"items":[],"exported_at":9})", 9, 0},
        {"the array form", "[7,[" + login + "," + login + "]]", 7, 2},
        {"an array of three", "[7,[],1]", std::nullopt, 0},
        {"no items", R"({"exported_at":1})", std::nullopt, 0},
        {"a repeated time", R"({"exported_at":1,"exported_at":2,"items":[]})", std::nullopt, 0},
        {"a time above 64 bits", R"({"exported_at":9223372036854775808,"items":[]})", std::nullopt,
         0},
        {"a fractional time", R"({"exported_at":1.5,"items":[]})", std::nullopt, 0},
        {"text after the value", R"({"exported_at":1,"items":[]}x)", std::nullopt, 0},
        {"items not a list", R"({"exported_at":1,"items":{}})", std::nullopt, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto contents = read_backup_contents(row.text);
        // For refused rows the item count is a filler and is not compared.
        if (!row.exported_at) {
            EXPECT_FALSE(contents.has_value());
            continue;
        }
        ASSERT_TRUE(contents.has_value()) << contents.error().debug();
        EXPECT_EQ(contents->exported_at, *row.exported_at);
        EXPECT_EQ(contents->items.size(), row.items);
    }
}

TEST(BackupHeader, IsRebuiltFromTheValuesWhateverTheFileLooksLike) {
    const BackupFile parsed = *parse_backup_file(
        R"({"nonce":"n","kdf":{"salt":"s","x":1,"parallelism":3,"iterations":2,"memory_kib":1,
            "algorithm":"a"},"ciphertext":"c","cipher":"ci","version":0,"format":"f\u00e9"})");
    // The unknown member x is gone, the order is the written one, and the escaped character
    // appears as its two UTF-8 bytes C3 A9. Two files with equal values therefore give equal
    // header bytes, which the seal depends on.
    EXPECT_EQ(*write_backup_header(parsed),
              "{\"format\":\"f\xC3\xA9\",\"version\":0,\"cipher\":\"ci\",\"kdf\":{\"algorithm\":"
              "\"a\",\"memory_kib\":1,\"iterations\":2,\"parallelism\":3,\"salt\":\"s\"}}");
    EXPECT_EQ(parsed.nonce, "n");
    EXPECT_EQ(parsed.ciphertext, "c");
    BackupFile not_utf8 = parsed;
    // A lone 0xFF is not UTF-8 and cannot be put into JSON, so both writers must return an error
    // rather than write it.
    not_utf8.cipher = "\xFF";
    EXPECT_EQ(write_backup_header(not_utf8).error().kind(), VaultErrorKind::Serialization);
    EXPECT_EQ(write_backup_file(not_utf8).error().kind(), VaultErrorKind::Serialization);
}

}  // namespace
}  // namespace vorlamen::vault
