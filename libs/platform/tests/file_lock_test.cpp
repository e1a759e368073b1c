/*
 * Checks try_lock_file against real files in a temporary folder that each test gets for itself.
 * The result has two levels: the outer one tells whether the attempt worked, the inner one whether
 * the lock was obtained. A file that is already locked is therefore an empty inner value and not
 * an error, while a missing folder is an error.
 */
#include "platform/file_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

extern char** environ;

namespace vorlamen::platform {
namespace {

namespace fs = std::filesystem;

class FileLockTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array.
        char pattern[] = "/tmp/vorlamen-lock-XXXXXX";
        dir_ = ::mkdtemp(pattern);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(FileLockTest, OneHolderAtATime) {
    const fs::path path = dir_ / "instance.lock";
    auto first = try_lock_file(path);
    ASSERT_TRUE(first.has_value());
    ASSERT_TRUE(first->has_value());
    EXPECT_TRUE(fs::exists(path));

    // The second attempt comes from the same process, so the lock must not be of a kind that its
    // own process can take twice.
    auto second = try_lock_file(path);
    ASSERT_TRUE(second.has_value());
    EXPECT_FALSE(second->has_value());

    first->reset();
    auto third = try_lock_file(path);
    ASSERT_TRUE(third.has_value());
    EXPECT_TRUE(third->has_value());
}

// A program started while the lock is held does not inherit it: releasing ours frees the file.
TEST_F(FileLockTest, StartedProgramsDoNotInheritTheLock) {
    const fs::path path = dir_ / "instance.lock";
    auto lock = try_lock_file(path);
    ASSERT_TRUE(lock && lock->has_value());
    char program[] = "/bin/sleep";
    char seconds[] = "60";
    char* argv[] = {program, seconds, nullptr};
    pid_t child = 0;
    ASSERT_EQ(::posix_spawn(&child, program, nullptr, nullptr, argv, environ), 0);
    lock->reset();
    // The result is only kept here and asserted after the child is killed and reaped: a failing
    // ASSERT returns at once and would leave the child sleeping for up to 60 seconds.
    auto again = try_lock_file(path);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ASSERT_TRUE(again.has_value());
    EXPECT_TRUE(again->has_value());
}

TEST_F(FileLockTest, FolderMissing) {
    const auto lock = try_lock_file(dir_ / "missing" / "instance.lock");
    ASSERT_FALSE(lock.has_value());
    EXPECT_EQ(lock.error(), std::errc::no_such_file_or_directory);
}

}  // namespace
}  // namespace vorlamen::platform
