/*
 * Installs tar packages into a scratch app folder and checks what is left there after a success, a
 * refusal or a failed rename. Packages come from files laid out under a build folder or from a
 * Python script that makes the unusual archives. install_update does its renames through a
 * FileMoves object, so a test can record their order or make a chosen one fail. After a failure
 * the app folder must hold what it held before.
 */
#include "updates/package/install_update.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>

#include "tests/updates/package/update_fixtures.h"
#include "updates/testing/failing_moves.h"

namespace vorlamen::updates {
namespace {

namespace fs = std::filesystem;
using testing::folder_contents;
using testing::read_file;
using testing::write_file;

std::vector<std::uint8_t> bytes_of(const std::string& text) {
    return {text.begin(), text.end()};
}

class InstallUpdateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        app_ = scratch_.path() / "vorlamen";
        build_ = scratch_.path() / "build";
        fs::create_directories(app_);
        fs::create_directories(build_);
    }

    // A package of the folder `top` under the build folder, holding `files`.
    std::vector<std::uint8_t> package(const std::map<std::string, std::string>& files,
                                      const std::string& top = "app-1.4.0") {
        // Files stay in the build folder between calls, so a second package with the same top
        // folder in one test would find the first one's files still there.
        for (const auto& [name, bytes] : files) {
            fs::create_directories((build_ / top / name).parent_path());
            write_file(build_ / top / name, bytes);
        }
        return bytes_of(testing::make_tar(build_, top));
    }

    // `kind` is passed to the script and also names the tar it writes. A failed script is noted
    // with EXPECT_EQ, because the ASSERT_ macros can't be used in a function that returns a value.
    std::vector<std::uint8_t> python_package(const std::string& kind) {
        const fs::path out = scratch_.path() / (kind + ".tar");
        EXPECT_EQ(
            testing::shell("/usr/bin/python3 " VORLAMEN_UPDATE_DATA "/../make_update_tar.py " +
                           kind + " " + out.string()),
            0);
        return bytes_of(read_file(out));
    }

    void expect_no_staging() {
        // Goes through the folder's own entries, so a staging folder is found even when it is
        // empty.
        for (const auto& entry : fs::directory_iterator(app_)) {
            EXPECT_FALSE(entry.path().filename().string().starts_with(".vorlamen-update-"))
                << entry.path();
        }
    }

    testing::ScratchFolder scratch_;
    fs::path app_;
    fs::path build_;
};

TEST_F(InstallUpdateTest, ReplacesTheFilesAndKeepsTheOldOnesAside) {
    write_file(app_ / "vorlamen", "old program");
    write_file(app_ / "vorlamen-native-host", "old host");
    // Occupies the usual name for an old copy, which forces the installer to pick another one for
    // "vorlamen".
    write_file(app_ / "vorlamen.vorlamen-old", "a running copy's leftover");
    // Old copies are tidied once the installation succeeds; seen before that through the moves.
    struct Recording final : FileMoves {
        // Notes the file names without their folders. A staged file going into place therefore
        // reads as "vorlamen" to "vorlamen": the folder changes, the name doesn't.
        std::error_code rename(const fs::path& from, const fs::path& to) override {
            renames.emplace_back(from.filename().string(), to.filename().string());
            return system_file_moves().rename(from, to);
        }
        std::error_code remove(const fs::path& path) override {
            return system_file_moves().remove(path);
        }
        std::vector<std::pair<std::string, std::string>> renames;
    } moves;
    const auto done = install_update(
        app_, package({{"vorlamen", "new program"}, {"vorlamen-native-host", "new host"}}), moves);
    ASSERT_TRUE(done) << done.error();
    // For each file the old one goes aside before the new one comes in. The old program gets
    // "-old-2" because the plain suffix is taken, while the host has no leftover and gets the
    // plain suffix.
    const std::vector<std::pair<std::string, std::string>> expected{
        {"vorlamen", "vorlamen.vorlamen-old-2"},
        {"vorlamen", "vorlamen"},
        {"vorlamen-native-host", "vorlamen-native-host.vorlamen-old"},
        {"vorlamen-native-host", "vorlamen-native-host"},
    };
    EXPECT_EQ(moves.renames, expected);
    // The leftover from before the run must be gone as well, not only the copies this run set
    // aside.
    EXPECT_EQ(folder_contents(app_), (std::map<std::string, std::string>{
                                         {"vorlamen", "new program"},
                                         {"vorlamen-native-host", "new host"},
                                     }));
}

// A file in a subfolder and a file beside the top folder are both passed over, and neither makes
// the installation fail.
TEST_F(InstallUpdateTest, InstallsOnlyTheTopFolderFiles) {
    fs::create_directories(build_ / "app-1.4.0" / "lib");
    write_file(build_ / "app-1.4.0" / "lib" / "inner", "inner");
    write_file(build_ / "loose", "loose");
    write_file(build_ / "app-1.4.0" / "vorlamen", "new program");
    const auto done =
        install_update(app_, bytes_of(testing::make_tar(build_, "app-1.4.0", {"loose"})));
    ASSERT_TRUE(done) << done.error();
    EXPECT_EQ(folder_contents(app_),
              (std::map<std::string, std::string>{{"vorlamen", "new program"}}));
}

// Of two top folders only one is installed, and no file of the other arrives.
TEST_F(InstallUpdateTest, TheTopFolderIsTheFirstByName) {
    ASSERT_TRUE(install_update(app_, python_package("two_tops")));
    EXPECT_EQ(folder_contents(app_), (std::map<std::string, std::string>{{"from-a", "a"}}));
}

// The installed file must have its owner's write and execute bits, even though it is packed as
// read-only.
TEST_F(InstallUpdateTest, AReadOnlyFileArrivesWritable) {
    ASSERT_TRUE(install_update(app_, python_package("read_only")));
    struct stat info {};
    ASSERT_EQ(::stat((app_ / "vorlamen").c_str(), &info), 0);
    EXPECT_NE(info.st_mode & S_IWUSR, 0u);
    EXPECT_NE(info.st_mode & S_IXUSR, 0u);
}

TEST_F(InstallUpdateTest, RefusesPackagesWithoutFilesToInstall) {
    write_file(app_ / "vorlamen", "old program");
    struct Row {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* error;
    };
    // The errors are compared as prefixes, because a reason that isn't pinned here follows
    // "doesn't unpack: ". The last row begins with a gzip header, so compressed packages are
    // refused too. Its length of 4 is given because the fourth byte is zero, where a plain C
    // string would end; with 1020 more bytes it fills two TAR blocks of 512.
    const Row rows[] = {
        {"loose files only", python_package("loose"), "the update has no folder in it"},
        {"folders only", python_package("folders_only"), "the update has no files in it"},
        {"empty", {}, "the update doesn't unpack: "},
        {"not a TAR", bytes_of(std::string(2048, 'x')), "the update doesn't unpack: "},
        {"compressed", bytes_of(std::string("\x1f\x8b\x08\x00", 4) + std::string(1020, '\0')),
         "the update doesn't unpack: "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto done = install_update(app_, row.bytes);
        ASSERT_FALSE(done);
        EXPECT_TRUE(done.error().starts_with(row.error)) << done.error();
        EXPECT_EQ(folder_contents(app_),
                  (std::map<std::string, std::string>{{"vorlamen", "old program"}}));
    }
}

// Such entries are passed over and the rest of the package is still installed. Files of the app
// that the update doesn't replace stay as they are.
TEST_F(InstallUpdateTest, HostileEntriesAreNotWritten) {
    write_file(app_ / "vorlamen-native-host", "old host");
    const auto done = install_update(app_, python_package("hostile"));
    ASSERT_TRUE(done) << done.error();
    EXPECT_EQ(folder_contents(app_), (std::map<std::string, std::string>{
                                         {"vorlamen", "new program"},
                                         {"vorlamen-native-host", "old host"},
                                     }));
    // The comparison above covers the app folder alone, so places outside it that an entry's path
    // could lead to are looked at one by one.
    EXPECT_FALSE(fs::exists(scratch_.path() / "evil"));
    EXPECT_FALSE(fs::exists(scratch_.path() / "vorlamen" / "evil2"));
    EXPECT_FALSE(fs::exists(scratch_.path() / "evil2"));
    EXPECT_FALSE(fs::exists("/tmp/vorlamen-update-abs-evil"));
}

// The renames run: a aside, a in, b aside, b in, c aside, c in, d in, e in. "d" and "e" have no
// old file to move away, and the leftover "e.vorlamen-old" has to survive a failed installation.
TEST_F(InstallUpdateTest, AFailureAtAnyMoveRestoresTheFolder) {
    // Five files, three of them there before: eight renames forward, each made to fail in turn.
    const std::map<std::string, std::string> before{
        {"a", "old a"}, {"b", "old b"}, {"c", "old c"}, {"e.vorlamen-old", "a leftover"}};
    const auto bytes =
        package({{"a", "new a"}, {"b", "new b"}, {"c", "new c"}, {"d", "new d"}, {"e", "new e"}});
    for (std::size_t fail_at = 1; fail_at <= 8; ++fail_at) {
        SCOPED_TRACE(fail_at);
        fs::remove_all(app_);
        fs::create_directories(app_);
        for (const auto& [name, text] : before) {
            write_file(app_ / name, text);
        }
        // Counts from 1 and fails just the chosen rename, so those that put the old files back
        // afterwards still work. With 0 none fails.
        testing::FailingMoves moves(fail_at);
        const auto done = install_update(app_, bytes, moves);
        ASSERT_FALSE(done);
        // The string holds the file touched by each rename. For example, 3 gives "b", odd and
        // among the first six, so it was being moved aside. 7 gives "d", odd as well but past the
        // six, so it was being put in place.
        const std::string target = (app_ / std::string(1, "aabbccde"[fail_at - 1])).string();
        const bool aside = fail_at <= 6 && fail_at % 2 == 1;
        EXPECT_EQ(done.error(), (aside ? "can't move " + target + " out of the way: "
                                       : "can't put " + target + " in place: ") +
                                    std::make_error_code(std::errc::io_error).message());
        EXPECT_EQ(folder_contents(app_), before);
        expect_no_staging();
    }
    // Starts from the folder restored by the last failure. The count of 8 backs the loop's bound:
    // if the installer made more or fewer renames, this would fail, and the loop and its letters
    // would need to change.
    testing::FailingMoves none(0);
    ASSERT_TRUE(install_update(app_, bytes, none));
    EXPECT_EQ(none.calls(), 8u);
    expect_no_staging();
}

TEST_F(InstallUpdateTest, TheThirdOfFiveFailingRestoresAllThree) {
    for (const char* name : {"a", "b", "c", "d", "e"}) {
        write_file(app_ / name, std::string("old ") + name);
    }
    const auto before = folder_contents(app_);
    // When the sixth rename fails, a and b are already replaced and c is aside, so three old files
    // have to come back, while d and e have not been moved yet.
    testing::FailingMoves moves(6);  // a aside, a in, b aside, b in, c aside, c in
    const auto done = install_update(
        app_,
        package({{"a", "new a"}, {"b", "new b"}, {"c", "new c"}, {"d", "new d"}, {"e", "new e"}}),
        moves);
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error(), "can't put " + (app_ / "c").string() + " in place: " +
                                std::make_error_code(std::errc::io_error).message());
    EXPECT_EQ(folder_contents(app_), before);
    expect_no_staging();
}

// The installer doesn't create the app's folder. A missing one is reported as one that can't be
// written.
TEST_F(InstallUpdateTest, AnUnwritableFolderIsSaidSo) {
    const auto done = install_update(scratch_.path() / "missing", package({{"a", "a"}}));
    ASSERT_FALSE(done);
    EXPECT_TRUE(done.error().starts_with("can't write in the app's folder: ")) << done.error();
}

}  // namespace
}  // namespace vorlamen::updates
