/*
 * Checks reading, writing and loading of the stored shortcut record. The reader gets sample files
 * and inputs built to sit on its length and nesting limits, while the writer is compared with
 * Python's encoder and its output is fed back to the reader. The last test works on a real file in
 * a temporary folder, where a failed load must give the default combination. Two kinds of
 * "nothing" must stay apart throughout: a read without a value is refused input, while a record
 * whose shortcut is empty means the shortcut is switched off.
 */
#include "base/hot_key/preferences.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>

#include "platform/testing/unprivileged.h"

namespace vorlamen::shell::shortcut {
namespace {

namespace fs = std::filesystem;

const fs::path data_dir = fs::path(VORLAMEN_SHORTCUT_TEST_DATA_DIR) / "shortcut_json";

// Binary mode keeps the bytes as they are on disk, which the length and escape checks rely on. A
// file that can't be opened gives an empty string, not an error.
std::string file_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The flags follow the member order of KeyCombo, with command first and control last, so (false,
// true, false, true) is Control+Shift.
KeyCombo combo(std::string key, bool command, bool shift, bool option, bool control) {
    return KeyCombo{std::move(key), command, shift, option, control};
}

// The test data files that read: what each gives.
TEST(ReadPreferences, ValidFilesGiveTheirShortcut) {
    struct Row {
        const char* file;
        std::optional<KeyCombo> shortcut;
    };
    const KeyCombo ctrl_shift_k = combo("KeyK", false, true, false, true);
    // Key names come back as spelled: "keya" is not corrected to "KeyA", so reading does not check
    // them against known keys.
    const Row rows[] = {
        {"object_form.json", ctrl_shift_k},
        {"top_level_array.json", ctrl_shift_k},
        {"combination_array.json", ctrl_shift_k},
        {"switched_off.json", std::nullopt},
        {"top_level_array_of_null.json", std::nullopt},
        {"empty_object.json", std::nullopt},
        {"white_space_around.json", std::nullopt},
        {"other_members.json", combo("F5", true, false, false, false)},
        {"unknown_key_name.json", combo("keya", false, false, false, true)},
        {"escaped_key.json", combo("Key\"\\\n\xc3\xa9", false, false, true, false)},
    };
    std::set<std::string> listed;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        listed.insert(row.file);
        const auto read = read_preferences(file_text(data_dir / row.file));
        // Has to be fatal, as the next line dereferences the result.
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->shortcut, row.shortcut);
    }
    // Every other file of the folder is named for a fault and reads as invalid.
    int invalid = 0;
    // The folder itself is the list of bad inputs: a new faulty file is picked up without a change
    // here, but a new valid file must get a row above or it fails.
    for (const auto& entry : fs::directory_iterator(data_dir)) {
        const std::string name = entry.path().filename().string();
        if (listed.contains(name)) {
            continue;
        }
        SCOPED_TRACE(name);
        EXPECT_FALSE(read_preferences(file_text(entry.path())).has_value());
        invalid += 1;
    }
    // Without a lower bound the loop would also pass when it finds no faulty files at all.
    EXPECT_GE(invalid, 20);
}

TEST(ReadPreferences, LimitsAtTheirEdges) {
    const std::string object = R"({"shortcut":null,"pad":")";
    // The 2 leaves room for the closing quote and brace added next, so the text ends exactly on
    // the limit.
    std::string at_limit = object + std::string(max_shortcut_file_bytes - object.size() - 2, 'x');
    at_limit += "\"}";
    ASSERT_EQ(at_limit.size(), max_shortcut_file_bytes);
    EXPECT_TRUE(read_preferences(at_limit).has_value());
    // The added space would be harmless white space after the object, so only the length can be
    // the reason for refusal.
    EXPECT_FALSE(read_preferences(at_limit + " ").has_value());

    const auto nested = [](int levels) {
        // The object counts as the first level, hence levels - 1 arrays: nested(127) opens one
        // object and 126 arrays.
        return R"({"shortcut":null,"deep":)" + std::string(levels - 1, '[') +
               std::string(levels - 1, ']') + "}";
    };
    EXPECT_TRUE(read_preferences(nested(127)).has_value());
    EXPECT_FALSE(read_preferences(nested(128)).has_value());
}

// Python's json.dumps(record, separators=(",", ":"), ensure_ascii=False) is the reference: the
// file must be byte for byte what it writes, for keys with quotes, backslashes, controls and
// text beyond ASCII.
TEST(WritePreferences, MatchesPythonsCompactJson) {
    // The rows cover both sides of the escaping rule: quote, backslash and bytes below 0x20 are
    // escaped, while the slash, 0x7f, é and U+2028 must come out raw. The empty key is a record of
    // its own, not the same as no shortcut.
    const Preferences rows[] = {
        {combo("KeyK", false, true, false, true)},
        {std::nullopt},
        {combo("Backslash", true, false, true, false)},
        {combo("a\"b\\c/d", false, false, false, false)},
        {combo(std::string("\x01\x08\x09\x0a\x0c\x0d\x1f\x7f", 8), true, true, true, true)},
        {combo("\xc3\xa9\xe2\x82\xac\xf0\x9f\x94\x91\xe2\x80\xa8", false, true, false, true)},
        {combo("", false, false, false, true)},
    };
    // Reads one record per line as sign, key in hex and four flags, and prints the JSON in hex.
    // Hex keeps commas, line feeds and control bytes in a key from breaking the split or the
    // line-by-line reading. The sign is needed because an empty key and a missing shortcut both
    // have an empty second field.
    std::string script =
        "import json,sys\n"
        "for line in sys.stdin.read().split():\n"
        "    f = line.split(',')\n"
        "    s = None if f[0] == '-' else {'key': bytes.fromhex(f[1]).decode('utf-8'),\n"
        "        'command': f[2] == '1', 'shift': f[3] == '1', 'option': f[4] == '1',\n"
        "        'control': f[5] == '1'}\n"
        "    out = json.dumps({'shortcut': s}, separators=(',', ':'), ensure_ascii=False)\n"
        "    sys.stdout.buffer.write(out.encode('utf-8').hex().encode() + b'\\n')\n";
    char folder_pattern[] = "/tmp/vorlamen-shortcut-json-XXXXXX";
    ASSERT_NE(::mkdtemp(folder_pattern), nullptr);
    const fs::path folder = folder_pattern;
    // The temporary stream closes at the end of the statement, so the script is on disk before
    // Python starts; the input file below relies on the same.
    std::ofstream(folder / "reference.py") << script;
    std::string input;
    static constexpr char hex[] = "0123456789abcdef";
    for (const Preferences& row : rows) {
        if (!row.shortcut) {
            input += "-,,0,0,0,0\n";
            continue;
        }
        input += "+,";
        // The unsigned type matters: a plain char may be negative for bytes such as 0xc3, and the
        // shift would then index outside the digits. Here 0xc3 gives "c3".
        for (const unsigned char c : row.shortcut->key) {
            input += hex[c >> 4];
            input += hex[c & 0xf];
        }
        for (const bool flag : {row.shortcut->command, row.shortcut->shift, row.shortcut->option,
                                row.shortcut->control}) {
            input += flag ? ",1" : ",0";
        }
        input += "\n";
    }
    std::ofstream(folder / "input.txt") << input;
    const std::string command = "/usr/bin/python3 " + (folder / "reference.py").string() + " < " +
                                (folder / "input.txt").string();
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    ASSERT_TRUE(pipe);
    std::array<char, 4096> line{};
    for (const Preferences& row : rows) {
        // The script answers in input order, one line per record, so the same loop over the rows
        // pairs each answer with its record.
        ASSERT_NE(std::fgets(line.data(), line.size(), pipe.get()), nullptr);
        std::string expected_hex(line.data());
        expected_hex.pop_back();  // the line feed
        std::string written_hex;
        const std::string written = write_preferences(row);
        for (const unsigned char c : written) {
            written_hex += hex[c >> 4];
            written_hex += hex[c & 0xf];
        }
        EXPECT_EQ(written_hex, expected_hex) << written;
        // And what is written reads back to the record.
        EXPECT_EQ(read_preferences(written), row);
    }
    // Closing the pipe waits for Python to end, so the folder is removed only after its files are
    // out of use.
    pipe.reset();
    fs::remove_all(folder);

    // Fixed texts pin the member order and the null form independently of the Python run.
    EXPECT_EQ(
        write_preferences({combo("KeyK", false, true, false, true)}),
        R"({"shortcut":{"key":"KeyK","command":false,"shift":true,"option":false,"control":true}})");
    EXPECT_EQ(write_preferences({}), R"({"shortcut":null})");
}

// Gives each test a fresh folder, so no shortcut file exists until the test writes one.
class LoadPreferencesTest : public ::testing::Test {
  protected:
    LoadPreferencesTest() {
        char pattern[] = "/tmp/vorlamen-shortcut-load-XXXXXX";
        folder_ = ::mkdtemp(pattern);
    }
    // The error_code overloads keep the destructor from throwing when the file is already gone, as
    // it is at the end of the test below.
    ~LoadPreferencesTest() override {
        std::error_code ignored;
        fs::permissions(folder_ / "shortcut.json", fs::perms::owner_all, ignored);
        fs::remove_all(folder_, ignored);
    }

    // Replaces the old content, and the stream is closed on return, so a load right after sees all
    // the bytes.
    void write(std::string_view bytes) { std::ofstream(path(), std::ios::binary) << bytes; }
    fs::path path() const { return shortcut_path(folder_); }

    fs::path folder_;
};

TEST_F(LoadPreferencesTest, EveryFaultReadsAsTheDefaultAndLeavesTheFile) {
    // Differs from Preferences{}, which is switched off; the two must not be confused, or a
    // damaged file would silently turn the shortcut off.
    const Preferences fallback{default_key_combo()};
    EXPECT_EQ(load_preferences(path()), fallback) << "no file";

    write("{\"shortcut\":null} trailing");
    EXPECT_EQ(load_preferences(path()), fallback);
    EXPECT_EQ(file_text(path()), "{\"shortcut\":null} trailing");

    write(std::string(max_shortcut_file_bytes + 1, ' '));
    EXPECT_EQ(load_preferences(path()), fallback) << "too long";

    write(R"({"shortcut":null})");
    // No read access: root reads past it, so the case runs as an ordinary user, who reads the
    // same file while it is open to all.
    const auto loads = [&](const Preferences& expected) {
        return platform::testing::run_unprivileged(
            [&] { return load_preferences(path()) == expected; });
    };
    // mkdtemp makes the folder for its owner only, so another user could not even reach the file
    // without this.
    fs::permissions(folder_, fs::perms(0755));
    fs::permissions(path(), fs::perms(0444));
    // The control case: the ordinary user gets the switched-off record here, so the fallback after
    // the next change can only come from the lost read access.
    EXPECT_EQ(loads(Preferences{}), true);
    fs::permissions(path(), fs::perms::none);
    EXPECT_EQ(loads(fallback), true) << "no read access";
    // Still the content written before the permission changes, which shows that the refused load
    // did not overwrite it with the default.
    fs::permissions(path(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(load_preferences(path()), Preferences{}) << "switched off";

    fs::remove(path());
    // A folder in the file's place exists and can even be opened on Linux, but it can't be read as
    // a file.
    fs::create_directory(path());
    EXPECT_EQ(load_preferences(path()), fallback) << "a folder";
    fs::remove(path());
}

}  // namespace
}  // namespace vorlamen::shell::shortcut
