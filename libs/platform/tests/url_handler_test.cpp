/*
 * Tests the registration of the program for three link schemes by running the real xdg-mime in a
 * throwaway folder tree. SetUp points the home and XDG variables into that tree, the tests call
 * register_url_handler, and query then asks xdg-mime for the outcome, so the effect is judged by
 * the desktop tool and not by the return value alone. The last test registers nothing: it writes
 * the entry text to a file and compares the command line that a Python helper prints for it.
 */
#include "platform/url_handler.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/testing/scoped_environment.h"

namespace vorlamen::platform {
namespace {

namespace fs = std::filesystem;

constexpr const char* xdg_mime = "/usr/bin/xdg-mime";

// Each test with a home, data and config folder of its own, and no desktop named, so that
// xdg-mime keeps its defaults in the config folder's mimeapps.list.
class UrlHandlerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (::access(xdg_mime, X_OK) != 0) {
            GTEST_SKIP() << "xdg-mime is not installed";
        }
        // mkdtemp replaces the X characters in place, so the pattern must be a writable array.
        char pattern[] = "/tmp/vorlamen-url-handler-XXXXXX";
        root_ = ::mkdtemp(pattern);
        // The two system variables lead to folders the fixture leaves uncreated, so that entries
        // and defaults installed on the machine cannot answer a query.
        env_.set("HOME", (root_ / "home").string())
            .set("XDG_DATA_HOME", (root_ / "data").string())
            .set("XDG_CONFIG_HOME", (root_ / "config").string())
            .set("XDG_DATA_DIRS", (root_ / "system").string())
            .set("XDG_CONFIG_DIRS", (root_ / "system-config").string())
            .unset("XDG_CURRENT_DESKTOP")
            .unset("DESKTOP_SESSION")
            .unset("KDE_FULL_SESSION")
            .unset("GNOME_DESKTOP_SESSION_ID");
        // Only named here, not created: the first test relies on registration making the folder
        // itself.
        applications_ = root_ / "data" / "applications";
        fs::create_directories(root_ / "home");
    }
    void TearDown() override {
        // TearDown also runs after the skip in SetUp, when root_ is still empty.
        if (!root_.empty()) {
            fs::remove_all(root_);
        }
    }

    static std::string query(std::string_view scheme) {
        const std::vector<std::string> arguments = {"query", "default",
                                                    "x-scheme-handler/" + std::string(scheme)};
        auto out = run_for_output(xdg_mime, arguments);
        // "?" marks a run without output to read, which keeps it apart from the empty answer for a
        // scheme without a default.
        std::string name = out.value_or("?");
        while (!name.empty() && name.back() == '\n') {
            name.pop_back();
        }
        return name;
    }

    // Needs applications_ to exist, as ofstream creates no folders. A failed ASSERT leaves only
    // this helper; the calling test goes on, marked as failed.
    void set_other(std::string_view scheme) {
        std::ofstream(applications_ / "other.desktop")
            << "[Desktop Entry]\nType=Application\nName=Other\nExec=/bin/true %u\n";
        const std::vector<std::string> arguments = {"default", "other.desktop",
                                                    "x-scheme-handler/" + std::string(scheme)};
        ASSERT_TRUE(run_for_output(xdg_mime, arguments).has_value());
        ASSERT_EQ(query(scheme), "other.desktop");
    }

    fs::path root_;
    fs::path applications_;
    testing::ScopedEnvironment env_;
};

TEST_F(UrlHandlerTest, OursBecomesTheDefaultWhereNoneIsSet) {
    ASSERT_TRUE(register_url_handler("/opt/vorlamen/vorlamen").has_value());
    const std::string list = [&] {
        std::ifstream file(root_ / "config" / "mimeapps.list");
        return std::string(std::istreambuf_iterator<char>(file), {});
    }();
    for (const char* scheme : {"vorlamen", "otpauth", "otpauth-migration"}) {
        SCOPED_TRACE(scheme);
        EXPECT_EQ(query(scheme), url_handler_entry_name);
        // The "=" keeps the schemes apart: without it, the search for otpauth would also match the
        // otpauth-migration line.
        EXPECT_NE(list.find("x-scheme-handler/" + std::string(scheme) + "=" +
                            std::string(url_handler_entry_name)),
                  std::string::npos)
            << "set as the default, not only found: " << list;
    }
    EXPECT_TRUE(fs::exists(applications_ / url_handler_entry_name));
    // A second start changes nothing.
    ASSERT_TRUE(register_url_handler("/opt/vorlamen/vorlamen").has_value());
    EXPECT_EQ(query("vorlamen"), url_handler_entry_name);
}

TEST_F(UrlHandlerTest, AnotherProgramsAssociationIsKept) {
    fs::create_directories(applications_);
    set_other("otpauth");
    set_other("vorlamen");
    // Two of the three schemes are taken by now. The call still succeeds, and each scheme is
    // decided separately.
    ASSERT_TRUE(register_url_handler("/opt/vorlamen/vorlamen").has_value());
    EXPECT_EQ(query("otpauth"), "other.desktop");
    EXPECT_EQ(query("vorlamen"), "other.desktop");
    EXPECT_EQ(query("otpauth-migration"), url_handler_entry_name);
}

TEST_F(UrlHandlerTest, TheEntryIsValidAndStartsTheProgramWithTheLink) {
    if (::access("/usr/bin/desktop-file-validate", X_OK) != 0) {
        GTEST_SKIP() << "desktop-file-validate is not installed";
    }
    const fs::path entry = root_ / "entry.desktop";
    // The second path holds a space, quotes, a dollar and a percent sign, which have a meaning of
    // their own in an Exec line.
    for (const std::string path : {"/opt/vorlamen/vorlamen", "/h/a \"b\"/$x/100%/v"}) {
        SCOPED_TRACE(path);
        const auto text = url_handler_entry_text(path);
        ASSERT_TRUE(text.has_value());
        EXPECT_NE(text->find("\nMimeType=x-scheme-handler/vorlamen;x-scheme-handler/otpauth;"
                             "x-scheme-handler/otpauth-migration;\n"),
                  std::string::npos);
        // The temporary stream closes at the end of this statement, so the file is complete before
        // Python opens it.
        std::ofstream(entry) << *text;
        const std::string command = std::string("/usr/bin/python3 ") + VORLAMEN_AUTOSTART_CHECK +
                                    " '" + entry.string() + "'";
        FILE* pipe = ::popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string out;
        char buffer[512];
        // Reads until the output ends, before pclose waits, so that the child cannot block on a
        // full pipe.
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) {
            out.append(buffer, n);
        }
        ASSERT_EQ(::pclose(pipe), 0) << *text;
        // The helper's answer is compared as a JSON array of two words, with only quotes and
        // backslashes escaped. The second path gives ["/h/a \"b\"/$x/100%/v", "%u"], its dollar
        // and percent sign single again.
        std::string expected = "[\"";
        for (const char c : path) {
            if (c == '"' || c == '\\') {
                expected += '\\';
            }
            expected += c;
        }
        EXPECT_EQ(out, expected + "\", \"%u\"]");
    }
    EXPECT_NE(url_handler_entry_text("/opt/vorlamen-0.9/vorlamen")
                  ->find("\nExec=/opt/vorlamen-0.9/vorlamen %u\n"),
              std::string::npos)
        << "xdg-open reads the first word of Exec as the program, quotes included";
    // A line feed would end the Exec line early, so such a path is refused.
    EXPECT_EQ(url_handler_entry_text("/h/line\nbreak").error().kind,
              UrlHandlerErrorKind::InvalidPath);
}

}  // namespace
}  // namespace vorlamen::platform
