#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vorlamen::platform {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

unsigned mode_of(const fs::path& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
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
    EXPECT_EQ(temporary_path_for("/a/settings"), fs::path("/a/settings.tmp"));
}

TEST_F(FilesTest, WritesThroughTheTemporaryNameAndReplaces) {
    const fs::path target = dir_ / "device.json";
    ASSERT_TRUE(write_file_replacing(target, std::string_view("first")));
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
    fs::create_directories(folder_target / "inside");
    ASSERT_FALSE(write_file_replacing(folder_target, std::string_view("x")));
    EXPECT_TRUE(fs::is_directory(folder_target / "inside"));

    // No folder at all.
    EXPECT_FALSE(write_file_replacing(dir_ / "missing" / "a.json", std::string_view("x")));
}

TEST_F(FilesTest, CreateNewFileRefusesAnExistingPath) {
    const fs::path path = dir_ / "vault.sqlite";
    ASSERT_TRUE(create_new_file(path));
    EXPECT_EQ(fs::file_size(path), 0u);
    EXPECT_EQ(mode_of(path), 0600u);

    {
        std::ofstream existing(path);
        existing << "precious";
    }
    auto again = create_new_file(path);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error(), std::make_error_code(std::errc::file_exists));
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
    std::array<std::uint8_t, 4> four{};
    ASSERT_EQ(read_file_start(path, four), 4u);
    EXPECT_EQ(std::string(four.begin(), four.end()), "0123");
    std::array<std::uint8_t, 16> sixteen{};
    ASSERT_EQ(read_file_start(path, sixteen), 10u);

    // No writer ever opens the FIFO: a blocking open or read would hang the test.
    const fs::path fifo = dir_ / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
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
    auto again = move_file_without_replacing(from, to);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error(), std::make_error_code(std::errc::file_exists));
    EXPECT_EQ(read_file(from), "other");
    EXPECT_EQ(read_file(to), "new");
}

}  // namespace
}  // namespace vorlamen::platform
