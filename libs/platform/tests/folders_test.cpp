/*
 * Checks how the folder functions choose a path from the environment, and how private folders are
 * created on disk. The environment tests change variables step by step through one
 * ScopedEnvironment, so each expectation depends on the settings made above it. The folder tests
 * work in a temporary folder of their own and look at the resulting modes.
 */
#include "platform/folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "platform/testing/scoped_environment.h"

namespace vorlamen::platform {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnvironment;

TEST(Folders, HomeFromTheEnvironmentOrThePasswordDatabase) {
    ScopedEnvironment env;
    env.set("HOME", "/home/someone");
    EXPECT_EQ(home_folder(), fs::path("/home/someone"));
    env.set("HOME", "");
    // An empty HOME counts as not set, so the password database answers. The test can't know that
    // path; it only requires one, and the same one once HOME is really unset.
    const auto from_database = home_folder();
    ASSERT_TRUE(from_database.has_value());
    EXPECT_FALSE(from_database->empty());
    env.unset("HOME");
    EXPECT_EQ(home_folder(), from_database);
}

TEST(Folders, ProfileText) {
    ScopedEnvironment env;
    env.set("HOME", "/h\xff\xc3\xa9");
    // The byte 0xFF can't occur in UTF-8 and becomes U+FFFD (EF BF BD), while the valid pair C3 A9
    // after it passes through unchanged.
    EXPECT_EQ(profile_text(), "/h\xEF\xBF\xBD\xc3\xa9");
    env.set("HOME", "/h");
    EXPECT_EQ(profile_text(), "/h");
    env.set("HOME", "/");
    EXPECT_EQ(profile_text(), std::nullopt);
    env.unset("HOME");
    // Unlike home_folder, profile_text does not fall back to the password database when HOME is
    // unset.
    EXPECT_EQ(profile_text(), std::nullopt);
}

TEST(Folders, XdgFoldersIgnoreRelativeAndEmptyValues) {
    ScopedEnvironment env;
    env.set("HOME", "/home/u");
    struct Row {
        const char* value;
        const char* data;
        const char* config;
        const char* local;
    };
    const Row rows[] = {
        {"/abs", "/abs", "/abs", "/abs"},
        {"relative", "/home/u/.local/share", "/home/u/.config", "/home/u/.local/share"},
        {"", "/home/u/.local/share", "/home/u/.config", "/home/u/.local/share"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        // All three variables get the same value. For "relative" and "" the data and config
        // folders fall back to paths under HOME, and the local folder falls back to the data
        // folder.
        env.set("XDG_DATA_HOME", row.value)
            .set("XDG_CONFIG_HOME", row.value)
            .set("XDG_RUNTIME_DIR", row.value);
        EXPECT_EQ(xdg_data_folder(), fs::path(row.data));
        EXPECT_EQ(xdg_config_folder(), fs::path(row.config));
        EXPECT_EQ(local_folder(), fs::path(row.local));
    }
    env.set("XDG_RUNTIME_DIR", "/run/user/1").set("XDG_DATA_HOME", "/data");
    // XDG_RUNTIME_DIR wins while it is set; without it the answer is the data folder, here /data
    // from XDG_DATA_HOME.
    EXPECT_EQ(local_folder(), fs::path("/run/user/1"));
    env.unset("XDG_RUNTIME_DIR");
    EXPECT_EQ(local_folder(), fs::path("/data"));
}

class PrivateFoldersTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/vorlamen-folders-XXXXXX";
        dir_ = ::mkdtemp(pattern);
    }
    void TearDown() override { fs::remove_all(dir_); }
    static unsigned mode_of(const fs::path& path) {
        struct stat st {};
        ::stat(path.c_str(), &st);
        return st.st_mode & 0777;
    }
    fs::path dir_;
};

TEST_F(PrivateFoldersTest, CreatesEveryMissingFolderPrivate) {
    ASSERT_TRUE(create_private_folders(dir_ / "a" / "b" / "c").has_value());
    EXPECT_EQ(mode_of(dir_ / "a"), 0700u);
    EXPECT_EQ(mode_of(dir_ / "a" / "b" / "c"), 0700u);
    // Existing folders are fine and keep their mode.
    fs::permissions(dir_ / "a", fs::perms(0750));
    EXPECT_TRUE(create_private_folders(dir_ / "a" / "b").has_value());
    EXPECT_EQ(mode_of(dir_ / "a"), 0750u);
    // An empty path has nothing to create and counts as success.
    EXPECT_TRUE(create_private_folders("").has_value());
}

TEST_F(PrivateFoldersTest, FileInTheWay) {
    // The unnamed stream is destroyed at the end of this statement, so the file is written and
    // closed before the call below.
    std::ofstream(dir_ / "file") << "x";
    const auto made = create_private_folders(dir_ / "file" / "sub");
    ASSERT_FALSE(made.has_value());
    EXPECT_EQ(made.error(), std::errc::not_a_directory);
}

}  // namespace
}  // namespace vorlamen::platform
