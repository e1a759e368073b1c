/*
 * Checks the exact text of the native messaging manifest, then registers a host in a temporary
 * configuration tree and inspects what reached the disk. The fixture creates folders for two
 * browsers only, so a test can tell a browser that is present from one that is absent. The failure
 * test depends on the order of registration: Chromium comes before Brave, so a missing Brave
 * manifest shows that the loop stopped at the first error.
 */
#include "bridge/native_host_registration.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/testing/unprivileged.h"

namespace vorlamen::desktop_bridge {
namespace {

namespace fs = std::filesystem;

// An accepted id is 32 letters from a to p. This one repeats the first letter; the next runs
// through the whole range twice.
const std::string first_id(32, 'a');
const std::string second_id = "abcdefghijklmnopabcdefghijklmnop";

// A file that cannot be opened gives an empty string, so a missing manifest fails the comparison
// instead of throwing.
std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// The assertion returns from this helper only; the calling test continues after a failure.
void expect_registered(const std::expected<void, RegistrationError>& result) {
    ASSERT_TRUE(result.has_value()) << result.error().text;
}

class Scratch {
  public:
    Scratch() {
        // `mkdtemp` replaces the X's in place, so the string must not be const.
        std::string pattern = (fs::temp_directory_path() / "registration.XXXXXX").string();
        root_ = ::mkdtemp(pattern.data());
    }
    ~Scratch() {
        std::error_code ignored;
        // A test that ends early may leave this folder read-only, and its contents could then not
        // be deleted. The rights therefore come back before the removal, and errors are dropped so
        // that the destructor does not throw.
        fs::permissions(root_ / "config" / "chromium", fs::perms::owner_all, fs::perm_options::add,
                        ignored);
        fs::remove_all(root_, ignored);
    }
    [[nodiscard]] const fs::path& root() const { return root_; }

  private:
    fs::path root_;
};

TEST(NativeHostManifest, TextIsExact) {
    const std::string two =
        "{\n"
        "  \"name\": \"com.dunmorvel.vorlamen\",\n"
        "  \"description\": \"Vorlamen\",\n"
        "  \"path\": \"/opt/vorlamen/vorlamen-native-host\",\n"
        "  \"type\": \"stdio\",\n"
        "  \"allowed_origins\": [\n"
        "    \"chrome-extension://aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa/\",\n"
        "    \"chrome-extension://abcdefghijklmnopabcdefghijklmnop/\"\n"
        "  ]\n"
        "}";
    const fs::path host = "/opt/vorlamen/vorlamen-native-host";
    // Equal only if the result holds a value; the ids keep the order given, and no newline follows
    // the last brace.
    EXPECT_EQ(native_host_manifest_text(host, std::vector{first_id, second_id}), two);

    const std::string one_line =
        "\"allowed_origins\": [\n    \"chrome-extension://" + second_id + "/\"\n  ]\n}";
    // The empty id is skipped without leaving a comma or a blank entry.
    const auto one = native_host_manifest_text(host, std::vector<std::string>{"", second_id});
    ASSERT_TRUE(one);
    EXPECT_TRUE(one->ends_with(one_line)) << *one;
    // Not an id: too short, or a letter past p.
    const auto none =
        native_host_manifest_text(host, std::vector<std::string>{"abc", std::string(32, 'q'), ""});
    ASSERT_TRUE(none);
    // With no valid id left the text is still produced, with the empty list on one line.
    EXPECT_TRUE(none->ends_with("\"allowed_origins\": []\n}")) << *none;

    // Quotes and backslashes in the path are escaped for JSON: `"b"\c` becomes `\"b\"\\c`.
    const auto quoted = native_host_manifest_text("/a \"b\"\\c/host", std::vector{first_id});
    ASSERT_TRUE(quoted);
    EXPECT_NE(quoted->find(R"("path": "/a \"b\"\\c/host",)"), std::string::npos) << *quoted;
    // The byte 0xff never occurs in UTF-8, so such a path is refused rather than altered.
    EXPECT_EQ(native_host_manifest_text("/a/\xff/host", std::vector{first_id}),
              std::unexpected(RegistrationError{"path contains invalid UTF-8 characters"}));
}

class RegisterNativeHost : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(scratch_.root() / "app");
        host_ = scratch_.root() / "app" / "vorlamen-native-host";
        // A plain file is enough to count as the host; it is never run here.
        std::ofstream(host_) << "host";
        config_ = scratch_.root() / "config";
        fs::create_directories(config_ / "chromium");
        fs::create_directories(config_ / "BraveSoftware" / "Brave-Browser");
    }
    [[nodiscard]] NativeHostRegistration registration() const {
        // The empty id goes along in each registration made through this helper, while the
        // expected texts are built from `first_id` alone.
        return {host_, config_, {first_id, ""}};
    }
    [[nodiscard]] fs::path manifest(std::string_view browser) const {
        return config_ / fs::path(browser) / "NativeMessagingHosts" / "com.dunmorvel.vorlamen.json";
    }

    Scratch scratch_;
    fs::path host_;
    fs::path config_;
};

TEST_F(RegisterNativeHost, WritesOnlyWhereTheBrowserIsAndOnlyWhenChanged) {
    expect_registered(register_native_host(registration()));
    const auto expected = native_host_manifest_text(host_, std::vector{first_id});
    ASSERT_TRUE(expected);
    for (const std::string_view browser : {"chromium", "BraveSoftware/Brave-Browser"}) {
        SCOPED_TRACE(browser);
        EXPECT_EQ(read_text(manifest(browser)), *expected);
        struct stat folder {};
        ASSERT_EQ(::stat(manifest(browser).parent_path().c_str(), &folder), 0);
        // The folder made for the manifest is open to its owner only; the mask removes the file
        // type bits.
        EXPECT_EQ(folder.st_mode & 0777, 0700u);
    }
    // Folders of browsers that are not there must not be created.
    EXPECT_FALSE(fs::exists(config_ / "google-chrome"));
    EXPECT_FALSE(fs::exists(config_ / "microsoft-edge"));
    // Only the last extension is replaced, so this looks for `com.dunmorvel.vorlamen.tmp` left
    // beside the manifest.
    EXPECT_FALSE(fs::exists(manifest("chromium").replace_extension(".tmp")));

    // Nothing changed: nothing written.
    struct stat before {};
    ASSERT_EQ(::stat(manifest("chromium").c_str(), &before), 0);
    expect_registered(register_native_host(registration()));
    struct stat after {};
    ASSERT_EQ(::stat(manifest("chromium").c_str(), &after), 0);
    // A new file renamed over the old one would change the inode, and a rewrite in place would
    // change the time; together they show that neither happened.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);

    // A moved program rewrites the path.
    fs::create_directories(scratch_.root() / "moved");
    const fs::path moved = scratch_.root() / "moved" / "vorlamen-native-host";
    fs::rename(host_, moved);
    expect_registered(register_native_host({moved, config_, {first_id}}));
    EXPECT_EQ(read_text(manifest("chromium")),
              *native_host_manifest_text(moved, std::vector{first_id}));
}

// No path, a path to nothing and a path to a folder all give the same error.
TEST_F(RegisterNativeHost, MissingHostIsTheError) {
    const RegistrationError missing{"the native messaging host is missing next to the app"};
    EXPECT_EQ(register_native_host({std::nullopt, config_, {first_id}}), std::unexpected(missing));
    EXPECT_EQ(register_native_host({scratch_.root() / "app" / "absent", config_, {first_id}}),
              std::unexpected(missing));
    EXPECT_EQ(register_native_host({scratch_.root() / "app", config_, {first_id}}),
              std::unexpected(missing));
    // The host is checked before anything is created in a browser's folder.
    EXPECT_FALSE(fs::exists(config_ / "chromium" / "NativeMessagingHosts"));
}

TEST_F(RegisterNativeHost, AFailureStopsTheLoop) {
    // A file where the folder goes; then a folder where the manifest goes.
    std::ofstream(config_ / "chromium" / "NativeMessagingHosts") << "x";
    EXPECT_FALSE(register_native_host(registration()));
    EXPECT_FALSE(fs::exists(manifest("BraveSoftware/Brave-Browser")));
    fs::remove(config_ / "chromium" / "NativeMessagingHosts");

    fs::create_directories(manifest("chromium"));
    EXPECT_FALSE(register_native_host(registration()));
    EXPECT_FALSE(fs::exists(manifest("BraveSoftware/Brave-Browser")));
    fs::remove_all(config_ / "chromium" / "NativeMessagingHosts");

    // A browser folder it may not write into. The same user's run with the folder open to all
    // shows that nothing else stopped it.
    fs::permissions(scratch_.root(), fs::perms(0755));
    // Chromium's folder is left out, as its rights are the one thing that differs between the two
    // runs below.
    for (const fs::path& open : {host_.parent_path(), config_, config_ / "BraveSoftware",
                                 config_ / "BraveSoftware" / "Brave-Browser"}) {
        fs::permissions(open, fs::perms::all);
    }
    // Permission bits do not hold back root, so the registration runs without privileges for the
    // read-only folder to matter.
    const auto registered = [&] {
        return platform::testing::run_unprivileged(
            [&] { return register_native_host(registration()).has_value(); });
    };
    // Readable and searchable but not writable, so `NativeMessagingHosts` cannot be created
    // inside.
    fs::permissions(config_ / "chromium", fs::perms(0555));
    EXPECT_EQ(registered(), false);
    EXPECT_FALSE(fs::exists(manifest("BraveSoftware/Brave-Browser")));
    fs::permissions(config_ / "chromium", fs::perms::all);
    EXPECT_EQ(registered(), true);
    EXPECT_TRUE(fs::exists(manifest("BraveSoftware/Brave-Browser")));
    // Clears what the successful run wrote, so the last part starts without manifests.
    for (const char* browser : {"chromium", "BraveSoftware/Brave-Browser"}) {
        fs::remove_all(config_ / browser / "NativeMessagingHosts");
    }
    fs::permissions(config_ / "chromium", fs::perms::owner_all);

    // A file at the manifest's name is replaced whole.
    fs::create_directories(manifest("chromium").parent_path());
    // Far longer than the manifest, so any old text left behind the new would show in the
    // comparison.
    std::ofstream(manifest("chromium")) << std::string(5000, 'z');
    expect_registered(register_native_host(registration()));
    EXPECT_EQ(read_text(manifest("chromium")),
              *native_host_manifest_text(host_, std::vector{first_id}));
    EXPECT_TRUE(fs::exists(manifest("BraveSoftware/Brave-Browser")));
}

}  // namespace
}  // namespace vorlamen::desktop_bridge
