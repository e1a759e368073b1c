/*
 * Checks the autostart entry from its text to its effect on disk. The plain tests compare built
 * text and on/off readings with fixed strings, while the fixture's tests write, read and remove a
 * real file in a temporary folder. The last test hands the written entry to an outside checker, so
 * the escaping is judged by a reader other than the code that wrote it.
 */
#include "platform/autostart.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

namespace vorlamen::platform {
namespace {

namespace fs = std::filesystem;

class AutostartTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so the pattern has to be a writable array and not a
        // string literal.
        char pattern[] = "/tmp/vorlamen-autostart-XXXXXX";
        dir_ = ::mkdtemp(pattern);
        // Neither "config" nor "autostart" exists yet, so a test that writes through the library
        // also checks that the missing folders are made.
        entry_ = dir_ / "config" / "autostart" / "com.dunmorvel.vorlamen.desktop";
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
    fs::path entry_;
};

TEST(AutostartEntry, TextOfAPlainPath) {
    const auto text = autostart_entry_text("Vorlamen", "/opt/vorlamen/vorlamen", "--start-hidden");
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text,
              "[Desktop Entry]\nType=Application\nName=Vorlamen\n"
              "Exec=\"/opt/vorlamen/vorlamen\" --start-hidden\n");
}

// Two layers of escaping stack up. Inside the quotes of Exec a double quote gets one backslash,
// and the file's own string rules then double that backslash; a lone backslash becomes two and
// then four. A percent sign is doubled instead, since a single one would start a field code. The
// empty argument adds nothing after the closing quote, not even a space.
TEST(AutostartEntry, EscapesForExecThenForTheFile) {
    const auto text = autostart_entry_text("Vorlamen", "/a \"b\" $c `d` \\e 100%", "");
    ASSERT_TRUE(text.has_value());
    EXPECT_NE(text->find("Exec=\"/a \\\\\"b\\\\\" \\\\$c \\\\`d\\\\` \\\\\\\\e 100%%\"\n"),
              std::string::npos)
        << *text;
}

TEST(AutostartEntry, RefusesPathsItCannotHold) {
    // The byte 0xff cannot occur in UTF-8, and the other three paths hold control characters: a
    // line feed, a tab and DEL. Each must be refused as a whole instead of being written in an
    // altered form.
    for (const char* path : {"/bad\xff/vorlamen", "/new\nline", "/tab\there", "/del\x7f"}) {
        const auto text = autostart_entry_text("Vorlamen", path, "--start-hidden");
        ASSERT_FALSE(text.has_value()) << path;
        EXPECT_EQ(text.error().kind, AutostartErrorKind::InvalidPath);
        EXPECT_EQ(describe(text.error()), "the app's path isn't text the autostart entry can hold");
    }
}

TEST(AutostartEntry, ReadsOnOrOff) {
    struct Row {
        const char* name;
        std::string_view text;
        bool on;
    };
    // An entry counts as on only with a non-empty Exec inside [Desktop Entry] and no switch-off
    // key. Damage anywhere turns it off even when a good Exec came first, as the last two rows
    // show.
    const Row rows[] = {
        {"plain", "[Desktop Entry]\nType=Application\nExec=\"/x\" --start-hidden\n", true},
        {"spaces and CRLF", "# c\r\n[Desktop Entry]\r\nExec = /x\r\n", true},
        {"empty", "", false},
        {"no group", "Exec=/x\n", false},
        {"other group", "[Other]\nExec=/x\n", false},
        {"exec in other group", "[Desktop Entry]\nType=Application\n[Other]\nExec=/x\n", false},
        {"no exec", "[Desktop Entry]\nType=Application\n", false},
        {"empty exec", "[Desktop Entry]\nExec=\n", false},
        {"exec not UTF-8", "[Desktop Entry]\nExec=/x\xff\n", false},
        {"hidden", "[Desktop Entry]\nExec=/x\nHidden=true\n", false},
        {"hidden false", "[Desktop Entry]\nExec=/x\nHidden=false\n", true},
        {"gnome off", "[Desktop Entry]\nExec=/x\nX-GNOME-Autostart-enabled=false\n", false},
        {"gnome on", "[Desktop Entry]\nExec=/x\nX-GNOME-Autostart-enabled=true\n", true},
        {"line without equals", "[Desktop Entry]\nExec=/x\ngarbage\n", false},
        {"repeated group", "[Desktop Entry]\nExec=/x\n[Desktop Entry]\nExec=/y\n", false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(autostart_entry_enabled(row.text), row.on) << row.name;
    }
}

TEST_F(AutostartTest, WriteReadAndRemove) {
    // Before anything is written, a missing file reads as off and removing it succeeds, so callers
    // need not check that it exists.
    EXPECT_FALSE(autostart_enabled(entry_));
    EXPECT_TRUE(remove_autostart_entry(entry_).has_value()) << "nothing to remove";

    const auto text = autostart_entry_text("Vorlamen", "/opt/v", "--start-hidden");
    ASSERT_TRUE(text.has_value());
    ASSERT_TRUE(write_autostart_entry(entry_, *text).has_value());
    EXPECT_TRUE(autostart_enabled(entry_));
    struct stat st {};
    ASSERT_EQ(::stat(entry_.parent_path().c_str(), &st), 0);
    // The mask drops the file type bits; the folder made for the entry must be open to its owner
    // alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // The text has a single group, so a line appended at the end still belongs to [Desktop Entry]
    // and switches the entry off.
    std::ofstream(entry_, std::ios::app) << "Hidden=true\n";
    EXPECT_FALSE(autostart_enabled(entry_));
    ASSERT_TRUE(write_autostart_entry(entry_, *text).has_value());
    EXPECT_TRUE(autostart_enabled(entry_)) << "a fresh entry drops the switch-off mark";

    ASSERT_TRUE(remove_autostart_entry(entry_).has_value());
    EXPECT_FALSE(fs::exists(entry_));
}

TEST_F(AutostartTest, OversizedEntryReadsOff) {
    fs::create_directories(entry_.parent_path());
    // The filler is one long comment line of exactly the limit, so the two lines before it push
    // the file over. The entry is otherwise well formed, which leaves its size as the reason for
    // reading off.
    std::ofstream(entry_) << "[Desktop Entry]\nExec=/x\n"
                          << std::string(max_autostart_entry_bytes, '#') << '\n';
    EXPECT_FALSE(autostart_enabled(entry_));
}

TEST_F(AutostartTest, FailedRemovalOfSomethingThatIsNoEntrySucceeds) {
    fs::create_directories(entry_);  // a folder: unlink fails, and it reads as no entry
    EXPECT_TRUE(remove_autostart_entry(entry_).has_value());
}

// desktop-file-validate accepts the entry, and GLib gives back the exact path and argument.
TEST_F(AutostartTest, TheDesktopReadsBackThePath) {
    if (::access("/usr/bin/desktop-file-validate", X_OK) != 0) {
        GTEST_SKIP() << "desktop-file-validate is not installed";
    }
    // Each path holds something that one of the layers treats specially: spaces, quotes,
    // backslashes, shell expansions, percent codes or text beyond ASCII.
    const std::string paths[] = {
        "/opt/vorlamen/vorlamen", "/home/a b/My Apps/vorlamen",
        "/h/\"quoted\"/v",        "/h/back\\slash/v",
        "/h/$HOME/`id`/v",        "/h/100%/v%f",
        "/h/ação/日本/v",         "/h/'single'/v",
    };
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const auto text = autostart_entry_text("Vorlamen", path, "--start-hidden");
        ASSERT_TRUE(text.has_value());
        ASSERT_TRUE(write_autostart_entry(entry_, *text).has_value());
        // The single quotes guard the entry's path from the shell that popen starts; this holds
        // because the temporary path contains no single quote itself.
        const std::string command = std::string("/usr/bin/python3 ") + VORLAMEN_AUTOSTART_CHECK +
                                    " '" + entry_.string() + "'";
        FILE* pipe = ::popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string out;
        char buffer[512];
        // Reads until fread returns 0, so the checker can write everything and finish before
        // pclose waits for it.
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) {
            out.append(buffer, n);
        }
        ASSERT_EQ(::pclose(pipe), 0) << *text;
        // Builds the list the checker prints, with a backslash before each quote and backslash.
        // The path /h/back\slash/v is thus expected as "/h/back\\slash/v", while text beyond ASCII
        // stays as it is.
        std::string expected = "[\"";
        for (const char c : path) {
            if (c == '"' || c == '\\') {
                expected += '\\';
            }
            expected += c;
        }
        expected += "\", \"--start-hidden\"]";
        EXPECT_EQ(out, expected) << *text;
    }
}

}  // namespace
}  // namespace vorlamen::platform
