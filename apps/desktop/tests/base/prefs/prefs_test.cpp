/*
 * Checks the settings from JSON text to a Prefs value and back, and then the file that holds them.
 * parse_prefs returns nullopt for text it refuses; load_prefs turns that, or a file it cannot use,
 * into Prefs::no_usable_file(). There are two sets of defaults: a missing key takes its value from
 * Prefs{}, while no usable file also clears open_at_login_set. Saving is tested for its exact
 * layout, for keeping the old file on failure, and for a writer killed while it works.
 */
#include "base/prefs/prefs.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vorlamen {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as they are, for exact comparison. A file that cannot be opened
// gives an empty string.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_file(const fs::path& path, std::string_view text) {
    // The temporary stream closes at the end of this statement, so the text is on file before the
    // function returns. It creates no folders, so callers must have made the parent first.
    std::ofstream(path, std::ios::binary) << text;
}

class PrefsFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/vorlamen-prefs-XXXXXX";
        dir_ = ::mkdtemp(pattern);
        // The "app" folder is not created here; tests can thus start from a missing folder, and
        // those that write the file by hand create it themselves.
        path_ = settings_path(dir_ / "app");
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
    fs::path path_;
};

TEST(Prefs, MissingKeysAndNoUsableFile) {
    EXPECT_EQ(parse_prefs("{}"), Prefs{});
    // An empty array is the array form with no values given, so every field takes its missing-key
    // value.
    EXPECT_EQ(parse_prefs("[]"), Prefs{});
    EXPECT_TRUE(parse_prefs(" \t\r\n{}\n")->open_at_login_set);
    EXPECT_FALSE(Prefs::no_usable_file().open_at_login_set);
    EXPECT_TRUE(Prefs::no_usable_file().crash_reports);
}

TEST(Prefs, ReadsEveryField) {
    // Each known key has a value other than its default, so a field that was not read would show.
    // The lockAfter object with a null value means the same as the plain string "fourHours", and
    // an unknown key is skipped however deeply it nests.
    const auto prefs = parse_prefs(R"({
        "language": "fr-CA", "appearance": "light", "quickUnlock": false,
        "automaticUpdates": false, "betaUpdates": true, "lockAfter": {"fourHours": null},
        "lockWithComputer": false, "passwordEvery": "month", "clearClipboard": false,
        "submitAfterFill": false, "usageAnalytics": false, "crashReports": false,
        "installId": "0F1E2D3C-4B5A-4968-8776-655443322110", "onboardingPending": true,
        "openAtLoginSet": false, "pinned": false, "unknown": {"deep": [1, null, "x"]}})");
    ASSERT_TRUE(prefs.has_value());
    EXPECT_EQ(prefs->language, "fr-CA");
    EXPECT_FALSE(prefs->quick_unlock);
    EXPECT_FALSE(prefs->automatic_updates);
    EXPECT_TRUE(prefs->beta_updates);
    EXPECT_EQ(prefs->lock_after, LockAfter::FourHours);
    EXPECT_FALSE(prefs->lock_with_computer);
    EXPECT_EQ(prefs->password_every, PasswordEvery::Month);
    EXPECT_FALSE(prefs->clear_clipboard);
    EXPECT_FALSE(prefs->submit_after_fill);
    EXPECT_FALSE(prefs->usage_analytics);
    EXPECT_FALSE(prefs->crash_reports);
    ASSERT_TRUE(prefs->install_id.has_value());
    // Upper-case hex digits are accepted on reading, but the id is always printed in lower case.
    EXPECT_EQ(prefs->install_id->to_string(), "0f1e2d3c-4b5a-4968-8776-655443322110");
    EXPECT_TRUE(prefs->onboarding_pending);
    EXPECT_FALSE(prefs->open_at_login_set);
    EXPECT_EQ(prefs->pinned, false);
}

TEST(Prefs, ArrayFormInFieldOrder) {
    // Values are matched by position, in the order the keys are written on save. The third value,
    // false, is quick_unlock because appearance still takes the second place, and the sixth is
    // lock_after.
    const auto prefs = parse_prefs(R"([null, "system", false, true, true, "never"])");
    ASSERT_TRUE(prefs.has_value());
    EXPECT_FALSE(prefs->quick_unlock);
    EXPECT_TRUE(prefs->beta_updates);
    EXPECT_EQ(prefs->lock_after, LockAfter::Never);
    EXPECT_TRUE(prefs->open_at_login_set) << "fields after the last value take missing-key values";
    // Sixteen values fill every place, the last being pinned. A seventeenth makes the text
    // invalid, as the table of refused texts shows.
    const auto full = parse_prefs(
        R"([null, "dark", true, true, false, "oneHour", true, "twoWeeks", true, true, true, true,
            null, false, true, null])");
    EXPECT_EQ(full, Prefs{});
}

TEST(Prefs, NoUsableFile) {
    struct Row {
        const char* name;
        std::string json;
    };
    // One bad field rejects the whole text; it does not fall back to a default for that field
    // alone. Null is accepted for language, installId and pinned, but not for a bool or an enum.
    // An unknown appearance is refused too, even though the value is not kept.
    const Row rows[] = {
        {"empty", ""},
        {"white space", "  \n"},
        {"byte order mark", "\xEF\xBB\xBF{}"},
        {"comment", "{} // x"},
        {"trailing comma", R"({"quickUnlock": true,})"},
        {"text after the brace", "{} x"},
        {"second value", "{}{}"},
        {"not an object or array", "true"},
        {"string", R"("x")"},
        {"17 values",
         "[null,\"dark\",true,true,false,\"oneHour\",true,\"twoWeeks\",true,true,true,"
         "true,null,false,true,null,null]"},
        {"repeated known key", R"({"quickUnlock": true, "quickUnlock": true})"},
        {"null bool", R"({"quickUnlock": null})"},
        {"number for bool", R"({"quickUnlock": 1})"},
        {"string for bool", R"({"crashReports": "false"})"},
        {"unknown appearance", R"({"appearance": "blue"})"},
        {"appearance in other case", R"({"appearance": "Dark"})"},
        {"enum object with value", R"({"lockAfter": {"oneHour": true}})"},
        {"enum object with two keys", R"({"lockAfter": {"oneHour": null, "never": null}})"},
        {"enum empty object", R"({"lockAfter": {}})"},
        {"enum null", R"({"passwordEvery": null})"},
        {"language number", R"({"language": 5})"},
        {"install id not a uuid", R"({"installId": "abc"})"},
        {"install id number", R"({"installId": 1})"},
        {"pinned string", R"({"pinned": "yes"})"},
        {"array value of wrong type", R"([1])"},
        {"depth 128", "{\"x\": " + std::string(127, '[') + std::string(127, ']') + "}"},
        {"bad UTF-8", "{\"language\": \"\xC3\"}"},
        {"over the size limit", "{" + std::string(max_settings_bytes, ' ') + "}"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(parse_prefs(row.json), std::nullopt);
    }
    // Nesting inside an unknown key is fine up to the parser's limit.
    EXPECT_TRUE(parse_prefs("{\"x\": " + std::string(126, '[') + std::string(126, ']') + "}"));
}

TEST(Prefs, DefaultsWriteFifteenKeyLines) {
    // Fields at their default are written out as well, and the text ends without a line break.
    // Only pinned is left out when it has no value, which makes fifteen lines from sixteen known
    // keys.
    const std::string text = format_prefs(Prefs{});
    EXPECT_EQ(text,
              "{\n"
              "  \"language\": null,\n"
              "  \"appearance\": \"dark\",\n"
              "  \"quickUnlock\": true,\n"
              "  \"automaticUpdates\": true,\n"
              "  \"betaUpdates\": false,\n"
              "  \"lockAfter\": \"oneHour\",\n"
              "  \"lockWithComputer\": true,\n"
              "  \"passwordEvery\": \"twoWeeks\",\n"
              "  \"clearClipboard\": true,\n"
              "  \"submitAfterFill\": true,\n"
              "  \"usageAnalytics\": true,\n"
              "  \"crashReports\": true,\n"
              "  \"installId\": null,\n"
              "  \"onboardingPending\": false,\n"
              "  \"openAtLoginSet\": true\n"
              "}");
    Prefs pinned;
    // Once pinned has a value it becomes the last line, so the line before it gains a comma.
    pinned.pinned = false;
    EXPECT_TRUE(
        format_prefs(pinned).ends_with("\"openAtLoginSet\": true,\n  \"pinned\": false\n}"));
}

TEST(Prefs, AppearanceAndUnknownKeysAreDroppedOnSave) {
    // "light" is read without complaint but not carried in Prefs, so the save writes "dark" in its
    // place. Keys the program does not know are lost with the first save.
    const auto prefs = parse_prefs(R"({"appearance": "light", "other": 1, "language": "fr"})");
    ASSERT_TRUE(prefs.has_value());
    const std::string text = format_prefs(*prefs);
    EXPECT_NE(text.find("\"appearance\": \"dark\""), std::string::npos);
    EXPECT_EQ(text.find("other"), std::string::npos);
    EXPECT_NE(text.find("\"language\": \"fr\""), std::string::npos);
}

// Python's own writer, json.dumps(record, indent=2, ensure_ascii=False), over the record read
// from our text must give our text byte for byte.
TEST(Prefs, WritesWhatPythonWrites) {
    // Covers quotes, backslashes, control characters with and without a short escape, and
    // characters beyond ASCII. 7F and the slash must stay unescaped. The "g" after \x01 also ends
    // the hex escape in the C++ literal.
    const std::string languages[] = {"en",
                                     "pt-BR",
                                     "say \"hi\"",
                                     "back\\slash",
                                     "a\nb\tc\rd\be\ff\x01g\x1f",
                                     "ação 日本 \U0001F600",
                                     "\x7f/"};
    for (const std::string& language : languages) {
        SCOPED_TRACE(language);
        Prefs prefs;
        prefs.language = language;
        // The optional fields get values so that they are compared as well, not just left as null
        // or omitted.
        prefs.install_id = vault::ItemId(std::array<std::uint8_t, 16>{0xab, 1, 2, 3});
        prefs.pinned = true;
        prefs.lock_after = LockAfter::ThirtyMinutes;
        const std::string ours = format_prefs(prefs);
        char pattern[] = "/tmp/vorlamen-prefs-py-XXXXXX";
        const int fd = ::mkstemp(pattern);
        ASSERT_GE(fd, 0);
        // Written straight through the descriptor that mkstemp opened, which is closed before
        // Python opens the same path by name.
        ASSERT_EQ(::write(fd, ours.data(), ours.size()), static_cast<ssize_t>(ours.size()));
        ::close(fd);
        // Single quotes guard the script from the shell, so Python gets its double quotes intact.
        // The file name comes in as sys.argv[1], and the result is written as bytes so that the
        // locale of the terminal plays no part.
        const std::string command =
            std::string(
                "/usr/bin/python3 -c 'import json,sys; "
                "sys.stdout.buffer.write(json.dumps(json.load(open(sys.argv[1], "
                "encoding=\"utf-8\")), indent=2, ensure_ascii=False).encode())' ") +
            pattern;
        FILE* pipe = ::popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string python;
        char buffer[512];
        // fread returns 0 at the end of the output, which ends the loop.
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) {
            python.append(buffer, n);
        }
        // A zero status shows that Python started and could parse our text; without it, a wrong
        // result below would be hard to explain.
        EXPECT_EQ(::pclose(pipe), 0);
        ::unlink(pattern);
        EXPECT_EQ(python, ours);
        EXPECT_EQ(parse_prefs(ours), prefs);
    }
}

TEST_F(PrefsFileTest, NoFileFolderInPlaceAndOversizedFile) {
    EXPECT_EQ(load_prefs(path_), Prefs::no_usable_file());
    // Puts a folder where the file should be. It also creates the parent that write_file needs
    // further down, and fs::remove can delete the folder because it is empty.
    fs::create_directories(path_);
    EXPECT_EQ(load_prefs(path_), Prefs::no_usable_file());
    fs::remove(path_);
    write_file(path_, "{" + std::string(max_settings_bytes, ' ') + "}");
    EXPECT_EQ(load_prefs(path_), Prefs::no_usable_file());
}

TEST_F(PrefsFileTest, SaveCreatesTheFolderAndReadsBack) {
    Prefs prefs;
    prefs.language = "pt-BR";
    prefs.crash_reports = false;
    // Neither the file nor its folder exists yet, so save_prefs has to create both.
    ASSERT_TRUE(save_prefs(prefs, path_).has_value());
    EXPECT_EQ(load_prefs(path_), prefs);
    EXPECT_EQ(fs::status(path_.parent_path()).permissions(), fs::perms::owner_all);
    // Only the owner may read or write the settings, and the check after this one makes sure no
    // temporary file is left beside them.
    EXPECT_EQ(fs::status(path_).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_FALSE(fs::exists(path_.parent_path() / "settings.tmp"));
}

TEST_F(PrefsFileTest, InvalidFileIsLeftUntouched) {
    fs::create_directories(path_.parent_path());
    // A null bool makes the text invalid. Loading must only report that, and neither repair nor
    // remove the file.
    write_file(path_, R"({"quickUnlock": null})");
    EXPECT_EQ(load_prefs(path_), Prefs::no_usable_file());
    EXPECT_EQ(read_file(path_), R"({"quickUnlock": null})");
}

TEST_F(PrefsFileTest, FailedSaveKeepsTheOldFile) {
    Prefs prefs;
    ASSERT_TRUE(save_prefs(prefs, path_).has_value());
    const std::string before = read_file(path_);
    // A folder with the name of the temporary file blocks the write, whatever rights the user
    // running the test has.
    fs::create_directories(path_.parent_path() / "settings.tmp");
    prefs.language = "en";
    EXPECT_FALSE(save_prefs(prefs, path_).has_value());
    EXPECT_EQ(read_file(path_), before);
}

TEST_F(PrefsFileTest, OnboardingPendingKeepsTheOtherFields) {
    Prefs prefs;
    prefs.language = "fr";
    ASSERT_TRUE(save_prefs(prefs, path_).has_value());
    // This call changes one field of the file on disk, so it has to keep what is already there:
    // language is still "fr" afterwards.
    save_onboarding_pending(path_, true);
    prefs.onboarding_pending = true;
    EXPECT_EQ(load_prefs(path_), prefs);
}

// A writer killed at any moment leaves the old file or the new one, never a part.
TEST_F(PrefsFileTest, KilledWriterLeavesAWholeFile) {
    // A complete file exists before the child starts, so there is an old version to keep from the
    // first save on.
    ASSERT_TRUE(save_prefs(Prefs{}, path_).has_value());
    // Created before the fork so that both processes share it; the child uses it to say that its
    // saves are under way.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Prefs prefs;
        // The loop has no end, so the child never returns into the test framework; only the kill
        // stops it.
        for (int i = 0;; ++i) {
            // The length runs from 0 to 3999 and starts over, so the file keeps changing size and
            // a partly written one would not parse.
            prefs.language = std::string(static_cast<std::size_t>(i % 4000), 'x');
            (void)save_prefs(prefs, path_);
            // Sent after the 21st save, and the child goes on saving, so the kill is likely to
            // land in the middle of one.
            if (i == 20) {
                (void)!::write(ready[1], "r", 1);
            }
        }
    }
    char byte = 0;
    // Blocks until the child has sent its byte, so the kill cannot come before the saves have
    // begun.
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    // The child has been waited for by now, so nothing can change the file while it is read.
    EXPECT_TRUE(parse_prefs(read_file(path_)).has_value());
}

}  // namespace
}  // namespace vorlamen
