/*
 * Checks how PATH becomes a list of folders and how a program is looked up in them. The first part
 * feeds in PATH values directly and then through the real environment. The second builds two
 * folders, a and b, in a temporary place and searches them in that order, often with an unusable
 * file in a and a good one in b. At the end the same kind of layout is searched by Python as well,
 * and both answers must agree.
 */
#include "platform/executables.h"

#include <gtest/gtest.h>
#include <limits.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/testing/scoped_environment.h"
#include "platform/testing/stub_programs.h"

namespace vorlamen::platform {
namespace {

namespace fs = std::filesystem;
using testing::StubFolder;

// An unset PATH (nullopt) and an empty one are separate inputs, though both give no folders.
struct FoldersCase {
    const char* name;
    std::optional<std::string> path_value;
    std::vector<fs::path> folders;
};

class ExecutableFoldersTest : public ::testing::TestWithParam<FoldersCase> {};

TEST_P(ExecutableFoldersTest, KeepsAbsoluteEntriesOnceInOrder) {
    const FoldersCase& c = GetParam();
    EXPECT_EQ(executable_folders(c.path_value), c.folders);
}

// Entries that are relative, empty or too long are dropped without spoiling the rest, and a
// repeated folder keeps its first place: "/a:/b:/a:/b" gives /a, /b. The long entry is a slash and
// PATH_MAX + 10 characters, yet /c after it is kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExecutableFoldersTest,
    ::testing::Values(FoldersCase{"unset", std::nullopt, {}}, FoldersCase{"empty", "", {}},
                      FoldersCase{"only_colons", ":::", {}},
                      FoldersCase{"relative_entries", ".:bin:./x:/usr/bin:..", {"/usr/bin"}},
                      FoldersCase{"empty_entries", ":/a::/b:", {"/a", "/b"}},
                      FoldersCase{"repeated", "/a:/b:/a:/b", {"/a", "/b"}},
                      FoldersCase{
                          "over_path_max", "/" + std::string(PATH_MAX + 10, 'x') + ":/c", {"/c"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ExecutableFolders, ReadsThisProcessPath) {
    testing::ScopedEnvironment env;
    env.set("PATH", "rel:/one:/two");
    EXPECT_EQ(executable_folders(), (std::vector<fs::path>{"/one", "/two"}));
    env.unset("PATH");
    EXPECT_TRUE(executable_folders().empty());
}

class FindExecutableTest : public ::testing::Test {
  protected:
    // Must stay the first member: the paths below are built from it, and members are initialised
    // in order of declaration. The folders a and b themselves appear only once a test puts
    // something in them.
    StubFolder stubs_;
    fs::path a_ = stubs_.path() / "a";
    fs::path b_ = stubs_.path() / "b";
    std::vector<fs::path> folders_{a_, b_};
};

TEST_F(FindExecutableTest, FirstFolderHoldingANameWins) {
    stubs_.script("a/second", "");
    stubs_.script("b/first", "");
    stubs_.script("b/second", "");
    // "first" is asked for first but lies only in b, so a/second wins; going through all folders
    // name by name would give b/first.
    const std::string_view names[] = {"first", "second"};
    // Within a folder the names go in order, yet the folder order comes first.
    EXPECT_EQ(find_executable(names, folders_), a_ / "second");
    EXPECT_EQ(find_executable("first", folders_), b_ / "first");
}

TEST_F(FindExecutableTest, SkipsWhatCannotRun) {
    stubs_.file("a/tool", "#!/bin/sh\n", 0644);  // not executable
    fs::create_directories(a_ / "dir");          // a folder
    fs::create_symlink(stubs_.path() / "missing", a_ / "dangling");
    stubs_.script("b/tool", "");
    stubs_.script("b/dir", "");
    stubs_.script("b/dangling", "");
    // Every name also has a good script in b, so an unusable match in a must be passed over and
    // must not end the search.
    for (const std::string_view name : {"tool", "dir", "dangling"}) {
        EXPECT_EQ(find_executable(name, folders_), b_ / name) << name;
    }
}

TEST_F(FindExecutableTest, KeepsTheLinkPath) {
    const fs::path target = stubs_.script("real/browser-bin", "");
    fs::create_directories(a_);
    fs::create_symlink(target, a_ / "browser");
    // The answer is the link itself and not real/browser-bin, so the caller sees the path under
    // the name it asked for.
    EXPECT_EQ(find_executable("browser", folders_), a_ / "browser");
}

TEST_F(FindExecutableTest, NamesThatAreNotPlainNamesAreNeverFound) {
    stubs_.script("a/tool", "");
    stubs_.script("a/sub/tool", "");
    // Scripts exist at a/tool and a/sub/tool, so "sub/tool" is turned down for its form and not
    // for want of a file.
    for (const std::string_view name : {"", "sub/tool", "/bin/sh", "..", "."}) {
        EXPECT_EQ(find_executable(name, folders_), std::nullopt) << name;
    }
    // Relative folders are ignored, as their meaning would change with the working directory. The
    // second is the temporary path without its leading slash.
    const std::vector<fs::path> relative{"a", stubs_.path().lexically_relative("/")};
    EXPECT_EQ(find_executable("tool", relative), std::nullopt);
}

// Python's `shutil.which`, written apart from this code, finds the same files.
TEST_F(FindExecutableTest, AgreesWithPythonWhich) {
    stubs_.script("a/both", "");
    stubs_.script("b/both", "");
    // Not executable, so the search has to go on to b; "plain" below has no such second copy and
    // must not be found at all.
    stubs_.file("a/later", "", 0644);
    stubs_.script("b/later", "");
    stubs_.script("b/only-b", "");
    fs::create_directories(a_ / "folder");
    stubs_.file("b/plain", "", 0600);
    fs::create_symlink(b_ / "only-b", a_ / "linked");
    fs::create_symlink(stubs_.path() / "gone", a_ / "broken");
    const fs::path python = VORLAMEN_SYSTEM_PYTHON;
    const std::string search = a_.string() + ":" + b_.string();
    for (const std::string_view name :
         {"both", "later", "only-b", "folder", "plain", "linked", "broken", "absent"}) {
        // The name and the search path travel as arguments, so nothing in them is read as Python
        // code. The "or ''" turns a failed search into an empty line.
        const std::vector<std::string> arguments{
            "-c", "import shutil, sys; print(shutil.which(sys.argv[1], path=sys.argv[2]) or '')",
            std::string(name), search};
        const auto expected = run_for_output(python, arguments);
        ASSERT_TRUE(expected.has_value()) << name;
        const std::optional<fs::path> found = find_executable(name, folders_);
        // print ends its output with a line feed, so one is added to the found path, and a lone
        // one stands for "not found".
        EXPECT_EQ(found ? found->string() + "\n" : "\n", *expected) << name;
    }
}

}  // namespace
}  // namespace vorlamen::platform
