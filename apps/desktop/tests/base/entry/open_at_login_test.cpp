/*
 * Turns the open-at-login entry on and off inside a throwaway config folder and checks both the
 * file written there and the state read back from it. The fixture points XDG_CONFIG_HOME at that
 * folder before the test body runs, so the entry of the user running the tests stays untouched.
 * The one test follows a single entry through its life: absent, on, marked off, on again, removed.
 */
#include "base/entry/open_at_login.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "platform/executable_path.h"
#include "platform/testing/scoped_environment.h"

namespace vorlamen {
namespace {

namespace fs = std::filesystem;

class OpenAtLoginTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/vorlamen-login-XXXXXX";
        dir_ = ::mkdtemp(pattern);
        env_.set("XDG_CONFIG_HOME", (dir_ / "config").string());
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
    platform::testing::ScopedEnvironment env_;
};

TEST_F(OpenAtLoginTest, OnOffAndTheSwitchOffMark) {
    const fs::path entry = dir_ / "config" / "autostart" / "com.dunmorvel.vorlamen.desktop";
    EXPECT_EQ(open_at_login_entry_path(), entry);
    EXPECT_FALSE(open_at_login_enabled());
    EXPECT_TRUE(set_open_at_login(false).has_value()) << "turning off with no entry";

    ASSERT_TRUE(set_open_at_login(true).has_value());
    EXPECT_TRUE(open_at_login_enabled());
    std::stringstream text;
    text << std::ifstream(entry).rdbuf();
    EXPECT_NE(
        text.str().find("Exec=\"" + platform::executable_path()->string() + "\" --start-hidden\n"),
        std::string::npos)
        << text.str();

    // Either mark alone makes an existing entry read as off. Turning on again must drop it, which
    // also gives the next round an unmarked file.
    for (const char* mark : {"Hidden=true\n", "X-GNOME-Autostart-enabled=false\n"}) {
        std::ofstream(entry, std::ios::app) << mark;
        EXPECT_FALSE(open_at_login_enabled()) << mark;
        ASSERT_TRUE(set_open_at_login(true).has_value());
        EXPECT_TRUE(open_at_login_enabled()) << "turning on again clears " << mark;
    }

    ASSERT_TRUE(set_open_at_login(false).has_value());
    EXPECT_FALSE(fs::exists(entry));
    EXPECT_FALSE(open_at_login_enabled());
}

}  // namespace
}  // namespace vorlamen
