/*
 * Checks when a program may replace itself on disk, and what start-up makes of the answer.
 * update_folder returns the program's folder only for an absolute path with the right file name,
 * with the native host as a regular file beside it, in a folder where a probe named after the
 * process id can be made. install_updates asks for more: a loop to run and a server that is not on
 * this computer. Only then does the phase become Idle and the loop start.
 */
#include "app/startup/update_folder.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/startup/startup.h"
#include "base/update_phase.h"
#include "framework/testing/fake_scheduler.h"
#include "platform/testing/scoped_environment.h"
#include "platform/testing/unprivileged.h"

namespace vorlamen::shell {
namespace {

namespace fs = std::filesystem;

// A fixed id makes the probe's name known in advance: ".vorlamen-update-4242".
constexpr pid_t pid = 4242;

class UpdateFolderTest : public ::testing::Test {
  protected:
    fs::path folder() const { return fs::path(dir_.path().toStdString()); }

    // The temporary stream is closed at the end of the statement, so the file is complete when the
    // next line runs.
    void touch(const fs::path& path) const { std::ofstream(path) << "x"; }

    QTemporaryDir dir_;
};

TEST(ProgramStem, TheStemBeforeTheLastDotInAnyCase) {
    struct Row {
        std::string_view name;
        bool program;
    };
    // The name is cut at its last dot: "Vorlamen.bin" leaves "Vorlamen" and matches,
    // "vorlamen.tar.gz" leaves "vorlamen.tar" and does not. The last row is refused although its
    // stem matches: the byte 0xff occurs in no valid UTF-8 text.
    for (const Row row : {Row{"vorlamen", true}, Row{"VORLAMEN", true}, Row{"Vorlamen.bin", true},
                          Row{"vorlamen.tar.gz", false}, Row{"vorlamen2", false},
                          Row{".vorlamen", false}, Row{"..", false}, Row{".", false},
                          Row{"", false}, Row{"vorlam\xe9n", false}, Row{"vorlamen.\xff", false}}) {
        EXPECT_EQ(has_program_stem(row.name), row.program) << row.name;
    }
}

TEST_F(UpdateFolderTest, AProgramBesideItsHostInAWritableFolderCanUpdate) {
    // Only the host is created. The program's own file never exists here, so its path is judged by
    // name and folder alone.
    touch(folder() / native_host_file_name);
    for (const char* name : {"vorlamen", "VORLAMEN", "vorlamen.bin"}) {
        EXPECT_EQ(update_folder(folder() / name, pid), folder()) << name;
    }
    EXPECT_EQ(update_folder(folder() / "vorlamen2", pid), std::nullopt);
    EXPECT_EQ(update_folder(std::nullopt, pid), std::nullopt);
    // A relative path is refused, even with the right name.
    EXPECT_EQ(update_folder(fs::path("vorlamen"), pid), std::nullopt);
    // The probe does not stay.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder()), fs::directory_iterator()), 1);
}

TEST_F(UpdateFolderTest, TheHostMustBeAFileOfItsOwn) {
    EXPECT_EQ(update_folder(folder() / "vorlamen", pid), std::nullopt);
    fs::create_directory(folder() / native_host_file_name);
    EXPECT_EQ(update_folder(folder() / "vorlamen", pid), std::nullopt);
    fs::remove(folder() / native_host_file_name);
    touch(folder() / "host-elsewhere");
    // The link leads to a regular file, so a check that follows links would accept it; the link
    // itself is what must be refused.
    fs::create_symlink(folder() / "host-elsewhere", folder() / native_host_file_name);
    EXPECT_EQ(update_folder(folder() / "vorlamen", pid), std::nullopt);
}

TEST_F(UpdateFolderTest, ALeftoverProbeGoesWithoutItsTarget) {
    touch(folder() / native_host_file_name);
    QTemporaryDir elsewhere;
    const fs::path target = fs::path(elsewhere.path().toStdString());
    touch(target / "kept");
    // The same name update_folder uses for this id, so the leftover stands in the way of the new
    // probe.
    const fs::path probe = folder() / (".vorlamen-update-" + std::to_string(pid));
    // The first leftover is a link to a folder elsewhere. Removing it must take away the link and
    // leave the folder's contents.
    fs::create_directory_symlink(target, probe);

    EXPECT_EQ(update_folder(folder() / "vorlamen", pid), folder());
    // symlink_status looks at the link itself, so a link left dangling would still be noticed.
    EXPECT_FALSE(fs::exists(fs::symlink_status(probe)));
    EXPECT_TRUE(fs::exists(target / "kept"));

    // The second leftover is a real folder with a file in it, which has to go together with its
    // contents.
    fs::create_directory(probe);
    touch(probe / "half-done");
    EXPECT_EQ(update_folder(folder() / "vorlamen", pid), folder());
    EXPECT_FALSE(fs::exists(fs::symlink_status(probe)));
}

TEST_F(UpdateFolderTest, AReadOnlyFolderCannotUpdate) {
    touch(folder() / native_host_file_name);
    const auto can_update = [&] {
        // Permission bits do not hold back root, so the question is asked without privileges,
        // whoever runs the tests.
        return platform::testing::run_unprivileged(
            [&] { return update_folder(folder() / "vorlamen", pid).has_value(); });
    };
    // Open to everyone, the folder updates for the same user; read-only, it does not.
    fs::permissions(folder(), fs::perms::all);
    EXPECT_EQ(can_update(), true);
    // Everyone may list and enter the folder, but nobody may create the probe in it.
    fs::permissions(folder(), fs::perms(0555));
    EXPECT_EQ(can_update(), false);
    // Gives write access back, which the temporary folder needs to delete what is inside it.
    fs::permissions(folder(), fs::perms::owner_all);
}

TEST_F(UpdateFolderTest, UpdatesAreIdleOnlyWhenALoopWouldRun) {
    platform::testing::ScopedEnvironment environment;
    environment.set("VORLAMEN_API_URL", "https://api.vorlamen.example/");
    framework::testing::FakeScheduler scheduler;
    framework::AppContext context(*framework::Application::instance(), scheduler);
    touch(folder() / native_host_file_name);
    // An old copy without its "vorlamen" file. It shows whether the tidying has run: untouched
    // after the first call, renamed back after the last.
    touch(folder() / "vorlamen.vorlamen-old");

    StartupHooks hooks;
    // Everything fits except that no update_loop is set, so the folder is not recorded either.
    install_updates(context, folder() / "vorlamen", hooks);
    EXPECT_EQ(current_update_phase(context).phase, UpdatePhase::Unsupported);
    EXPECT_EQ(context.globals().find<Updates>()->app_folder, std::nullopt);
    EXPECT_TRUE(fs::exists(folder() / "vorlamen.vorlamen-old"));

    int loops = 0;
    hooks.update_loop = [&](framework::AppContext&) { loops += 1; };
    // Now there is a loop, but the name does not match, and the loop must not be called.
    install_updates(context, folder() / "vorlamen2", hooks);
    EXPECT_EQ(current_update_phase(context).phase, UpdatePhase::Unsupported);
    EXPECT_EQ(loops, 0);

    install_updates(context, folder() / "vorlamen", hooks);
    EXPECT_EQ(current_update_phase(context).phase, UpdatePhase::Idle);
    EXPECT_EQ(context.globals().find<Updates>()->app_folder, folder());
    EXPECT_EQ(loops, 1);
    // Tidied: an old copy whose file is missing took its name back.
    EXPECT_TRUE(fs::exists(folder() / "vorlamen"));
}

TEST_F(UpdateFolderTest, ARunAgainstAServerOnThisComputerChecksForNoUpdate) {
    platform::testing::ScopedEnvironment environment;
    environment.set("VORLAMEN_API_URL", "http://127.0.0.1:9/");
    framework::testing::FakeScheduler scheduler;
    framework::AppContext context(*framework::Application::instance(), scheduler);
    // Folder, name and loop are all in order here, so only the server's address can be what
    // prevents updates.
    touch(folder() / native_host_file_name);
    StartupHooks hooks;
    int loops = 0;
    hooks.update_loop = [&](framework::AppContext&) { loops += 1; };
    install_updates(context, folder() / "vorlamen", hooks);
    EXPECT_EQ(current_update_phase(context).phase, UpdatePhase::Unsupported);
    EXPECT_EQ(loops, 0);
}

}  // namespace
}  // namespace vorlamen::shell
