/*
 * Exercises the file helpers on a real folder that is made for each test and removed after it. The
 * tests for replacing writes check three things together: the new contents, the private mode 0600
 * and the absence of left-over temporary files. The failure cases provoke real errors from the
 * file system and then read the old contents back, since a failed call must leave the target
 * whole. The remaining tests cover creating without overwriting, reading a bounded start without
 * blocking, and moving without replacing.
 */
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/testing/unprivileged.h"

namespace vorlamen::platform {
namespace {

namespace fs = std::filesystem;

// Gives an empty string for a file that can't be opened, so a match with non-empty text also
// proves that the file exists.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

unsigned mode_of(const fs::path& path) {
    // Zeroed first, so a path that stat can't read yields mode 0 and fails the comparison with
    // 0600.
    struct stat st {};
    ::stat(path.c_str(), &st);
    // The mask drops the file type bits: a regular file's 0100600 becomes 0600.
    return st.st_mode & 0777;
}

class FilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/vorlamen-files-XXXXXX";
        dir_ = ::mkdtemp(pattern);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST(TemporaryPath, ReplacesTheExtension) {
    EXPECT_EQ(temporary_path_for("/a/device.json"), fs::path("/a/device.tmp"));
    // A name without an extension gains ".tmp", as there is nothing to replace.
    EXPECT_EQ(temporary_path_for("/a/settings"), fs::path("/a/settings.tmp"));
}

TEST_F(FilesTest, WritesThroughTheTemporaryNameAndReplaces) {
    const fs::path target = dir_ / "device.json";
    ASSERT_TRUE(write_file_replacing(target, std::string_view("first")));
    // The first write creates the target, the second has to replace it.
    ASSERT_TRUE(write_file_replacing(target, std::string_view("second")));
    EXPECT_EQ(read_file(target), "second");
    EXPECT_FALSE(fs::exists(dir_ / "device.tmp"));
    EXPECT_EQ(mode_of(target), 0600u);
}

TEST_F(FilesTest, LeftOverTemporaryFileIsTruncated) {
    const fs::path target = dir_ / "device.json";
    {
        std::ofstream leftover(dir_ / "device.tmp");
        leftover << "a much longer leftover from an interrupted write";
    }
    // An open that finds an existing file leaves its mode alone, so passing 0600 to the open is
    // not enough: the leftover's 0644 would end up on the target after the rename.
    fs::permissions(dir_ / "device.tmp", fs::perms(0644));
    ASSERT_TRUE(write_file_replacing(target, std::string_view("new")));
    EXPECT_EQ(read_file(target), "new");
    EXPECT_EQ(mode_of(target), 0600u);
}

TEST_F(FilesTest, FailedWriteLeavesTheTargetAsItWas) {
    const fs::path target = dir_ / "device.json";
    ASSERT_TRUE(write_file_replacing(target, std::string_view("kept")));

    // The temporary name is taken by a folder: the open fails.
    fs::create_directory(dir_ / "device.tmp");
    auto failed = write_file_replacing(target, std::string_view("lost"));
    ASSERT_FALSE(failed);
    EXPECT_EQ(read_file(target), "kept");
    fs::remove(dir_ / "device.tmp");

    // The rename fails: the target is a non-empty folder.
    const fs::path folder_target = dir_ / "folder.json";
    // A plain file can't be renamed over a folder, so here the temporary file gets written and the
    // failure comes at the last step.
    fs::create_directories(folder_target / "inside");
    ASSERT_FALSE(write_file_replacing(folder_target, std::string_view("x")));
    EXPECT_TRUE(fs::is_directory(folder_target / "inside"));

    // No folder at all.
    EXPECT_FALSE(write_file_replacing(dir_ / "missing" / "a.json", std::string_view("x")));
}

// Every name in `dir`, so that a test sees that no temporary file stayed behind.
std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    // directory_iterator gives no particular order; sorting lets tests compare with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(FilesTest, UniqueTemporaryWriteReplacesAndLeavesNothingElse) {
    const fs::path target = dir_ / "Vorlamen backup.json";
    // A user's own file with the name a fixed temporary scheme would take stays untouched.
    {
        std::ofstream out(dir_ / "Vorlamen backup.tmp");
        out << "mine";
    }
    const std::string_view first = "first";
    ASSERT_TRUE(write_file_via_unique_temporary(
        target, std::span(reinterpret_cast<const std::uint8_t*>(first.data()), first.size())));
    EXPECT_EQ(read_file(target), "first");
    EXPECT_EQ(mode_of(target), 0600u);
    const std::string_view second = "second, longer";
    ASSERT_TRUE(write_file_via_unique_temporary(
        target, std::span(reinterpret_cast<const std::uint8_t*>(second.data()), second.size())));
    EXPECT_EQ(read_file(target), "second, longer");
    EXPECT_EQ(read_file(dir_ / "Vorlamen backup.tmp"), "mine");
    // The exact list also catches a temporary file under a name the test can't predict.
    EXPECT_EQ(names_in(dir_),
              (std::vector<std::string>{"Vorlamen backup.json", "Vorlamen backup.tmp"}));
}

TEST_F(FilesTest, UniqueTemporaryWriteFailingLeavesTheTargetWhole) {
    const fs::path target = dir_ / "export.csv";
    {
        std::ofstream out(target);
        out << "old contents";
    }
    const std::string_view bytes = "new";
    const auto span = std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());

    // A folder the process may not write into (root may, so an ordinary user writes).
    fs::permissions(dir_, fs::perms(0555));
    // With mode 0555 no file can be created in the folder, so the write has to be refused before
    // the target is touched. Root passes over these permission bits, which would turn the expected
    // refusal into a success.
    EXPECT_EQ(testing::run_unprivileged([&] {
                  auto refused = write_file_via_unique_temporary(target, span);
                  return !refused &&
                         refused.error() == std::make_error_code(std::errc::permission_denied);
              }),
              true);
    // Write permission has to return before the next steps create entries here and before TearDown
    // empties the folder.
    fs::permissions(dir_, fs::perms::owner_all);
    EXPECT_EQ(read_file(target), "old contents");

    // A folder where the rename fails: the target is a folder that is not empty.
    const fs::path folder_target = dir_ / "taken";
    fs::create_directory(folder_target);
    { std::ofstream out(folder_target / "inside"); }
    ASSERT_FALSE(write_file_via_unique_temporary(folder_target, span));
    // The temporary file was created in this case, so the list shows that a failed rename also
    // cleans it up.
    EXPECT_EQ(names_in(dir_), (std::vector<std::string>{"export.csv", "taken"}));

    // A missing folder.
    ASSERT_FALSE(write_file_via_unique_temporary(dir_ / "missing" / "x.csv", span));
}

TEST_F(FilesTest, CreateNewFileRefusesAnExistingPath) {
    const fs::path path = dir_ / "vault.sqlite";
    ASSERT_TRUE(create_new_file(path));
    EXPECT_EQ(fs::file_size(path), 0u);
    EXPECT_EQ(mode_of(path), 0600u);

    {
        // Opening this way truncates the file and fills it, so the next call meets a file with
        // contents to lose.
        std::ofstream existing(path);
        existing << "precious";
    }
    auto again = create_new_file(path);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error(), std::make_error_code(std::errc::file_exists));
    // The refusal must come without truncating: an open that creates or empties the file would
    // lose this text.
    EXPECT_EQ(read_file(path), "precious");

    auto missing = create_new_file(dir_ / "no" / "such");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), std::make_error_code(std::errc::no_such_file_or_directory));
}

TEST_F(FilesTest, ReadFileStartReadsAtMostTheBufferAndNeverWaits) {
    const fs::path path = dir_ / "data";
    {
        std::ofstream out(path, std::ios::binary);
        out << "0123456789";
    }
    // Four of the ten bytes fit, so the count is 4 and the rest of the file is ignored.
    std::array<std::uint8_t, 4> four{};
    ASSERT_EQ(read_file_start(path, four), 4u);
    EXPECT_EQ(std::string(four.begin(), four.end()), "0123");
    std::array<std::uint8_t, 16> sixteen{};
    // A file shorter than the buffer is no error: 10 of the 16 bytes are filled, and the count
    // tells the caller where the data ends.
    ASSERT_EQ(read_file_start(path, sixteen), 10u);

    // No writer ever opens the FIFO: a blocking open or read would hang the test.
    const fs::path fifo = dir_ / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A FIFO without a writer reads as empty, so the result is a success with 0 bytes, unlike the
    // error for a missing path below.
    ASSERT_EQ(read_file_start(fifo, sixteen), 0u);

    auto missing = read_file_start(dir_ / "missing", sixteen);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), std::make_error_code(std::errc::no_such_file_or_directory));
}

TEST_F(FilesTest, MoveWithoutReplacingNeverReplaces) {
    const fs::path from = dir_ / "new";
    const fs::path to = dir_ / "vault.sqlite";
    {
        std::ofstream out(from);
        out << "new";
    }
    ASSERT_TRUE(move_file_without_replacing(from, to));
    EXPECT_FALSE(fs::exists(from));
    EXPECT_EQ(read_file(to), "new");

    {
        std::ofstream out(from);
        out << "other";
    }
    // An ordinary rename would replace the target here without a word. The refusal has to leave
    // both files in place, so the source is read back as well as the target.
    auto again = move_file_without_replacing(from, to);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error(), std::make_error_code(std::errc::file_exists));
    EXPECT_EQ(read_file(from), "other");
    EXPECT_EQ(read_file(to), "new");
}

}  // namespace
}  // namespace vorlamen::platform
