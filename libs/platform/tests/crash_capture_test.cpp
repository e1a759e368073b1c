/*
 * Checks crash records in three stages: encoding and reading back in memory, collecting the loaded
 * modules and the stack, and real crashes. The crashes happen in forked children, since a fatal
 * signal would end the test program too. The parent waits for each child and then reads the record
 * from a path they share. That path is reused throughout, so later steps also show that an earlier
 * record is replaced.
 */
#include "platform/crash_capture.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace vorlamen::platform {
namespace {

namespace fs = std::filesystem;

TEST(PendingCrash, WhatIsEncodedReadsBack) {
    const PendingCrash crash{
        SIGSEGV,
        {0x401000, 0x7f0000001234},
        {{"/opt/vorlamen/vorlamen", 0x400000, 0x20000, "00ff10ab"},
         {"/lib/libc.so.6", 0x7f00, 1, ""}},
    };
    // The size must equal the fixed record size although only two frames and two modules are
    // filled in; the reader relies on that length. The second module also shows that an empty
    // build id survives the round trip.
    const std::vector<std::uint8_t> bytes = encode_pending_crash(crash);
    EXPECT_EQ(bytes.size(), pending_crash_bytes());
    EXPECT_EQ(read_pending_crash(bytes), crash);
}

TEST(PendingCrash, ABadRecordReadsAsNone) {
    const std::vector<std::uint8_t> good = encode_pending_crash(PendingCrash{SIGABRT, {1}, {}});
    struct Row {
        const char* what;
        std::size_t offset;  // where a byte is overwritten; npos: the size changes
        std::uint8_t value;
    };
    // Each row spoils one byte of a fresh copy of a good record, so that byte alone causes the
    // refusal. A frame count of 65 has to be refused and not used to read frames.
    const Row rows[] = {
        {"bad_magic", 0, 'X'},
        {"another version", 4, 2},
        {"frame_count_65", 12, 65},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<std::uint8_t> bytes = good;
        bytes[row.offset] = row.value;
        EXPECT_EQ(read_pending_crash(bytes), std::nullopt);
    }
    // One byte short is already no record; the length must match exactly.
    std::vector<std::uint8_t> short_record(good.begin(), good.end() - 1);
    EXPECT_EQ(read_pending_crash(short_record), std::nullopt);
    EXPECT_EQ(read_pending_crash({}), std::nullopt);
}

TEST(CrashCapture, TheProgramAndItsLibrariesWithBuildIds) {
    const std::vector<ModuleSnapshot> modules = loaded_modules();
    ASSERT_FALSE(modules.empty());
    // The program itself has to come first in the list, under its resolved path.
    EXPECT_EQ(fs::path(modules.front().path), fs::read_symlink("/proc/self/exe"));
    bool libc = false;
    for (const ModuleSnapshot& module : modules) {
        libc = libc || module.path.find("libc.so") != std::string::npos;
        EXPECT_GT(module.size, 0u) << module.path;
    }
    EXPECT_TRUE(libc);
    // Two hex digits stand for each byte, hence 40 characters.
    EXPECT_EQ(modules.front().build_id.size(), 40u) << "GCC links a 20-byte build id";
    EXPECT_FALSE(capture_stack().empty());
}

// A crash in a child: the record is left, and the child still dies of the signal.
TEST(CrashCapture, ACrashSignalLeavesOneRecord) {
    char pattern[] = "/tmp/vorlamen-crash-XXXXXX";
    const fs::path folder = ::mkdtemp(pattern);
    const fs::path pending = folder / "crash.pending";
    for (const int signal : {SIGSEGV, SIGABRT}) {
        SCOPED_TRACE(signal);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (!install_crash_capture(pending)) {
                ::_exit(3);
            }
            ::raise(signal);
            ::_exit(4);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A child that exits by itself fails here, and the printed status tells why: on Linux exit
        // code 3, a failed install, shows as 768, and 4, a signal that did not kill, as 1024.
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), signal);
        std::ifstream file(pending, std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), {});
        const auto crash = read_pending_crash(bytes);
        ASSERT_TRUE(crash.has_value());
        // The second round finds the record of the first at the same path, so a match on the
        // signal proves that it was written anew.
        EXPECT_EQ(crash->signal, signal);
        EXPECT_FALSE(crash->frames.empty());
        EXPECT_FALSE(crash->modules.empty());
        EXPECT_EQ(fs::status(pending).permissions(),
                  fs::perms::owner_read | fs::perms::owner_write);
    }
    // Once reported in-process, the signal that follows writes nothing.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (!install_crash_capture(pending)) {
            ::_exit(3);
        }
        mark_crash_reported();
        ::abort();
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    // The loop left a SIGABRT record here, so size 0 means the child emptied the file and added
    // nothing. The file must still exist, as file_size throws otherwise.
    EXPECT_EQ(fs::file_size(pending), 0u);
    fs::remove_all(folder);
}

}  // namespace
}  // namespace vorlamen::platform
