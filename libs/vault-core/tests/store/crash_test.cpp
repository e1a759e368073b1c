/*
 * Checks that the vault store keeps its promises when the process writing to it dies at an
 * arbitrary moment. Each test has run_and_kill start a separate writer program in some mode, read
 * its "ack" lines through a pipe and kill it, then opens the same database here and looks at what
 * is left. An acknowledged change must be there; the one after it may be there too, since its
 * commit can land before its line is printed. Item ids come from crash_id, so the tests find the
 * writer's items without being told of them.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "crash_ids.h"
#include "vault/base/encoding.h"
#include "vault/store/item_rows.h"
#include "vault/store/items.h"
#include "vault/store/pending.h"
#include "vault/store/unlock.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::vault {
namespace {

using testing::crash_id;
using testing::TempDir;

// Starts the writer, lets it acknowledge `acks` changes, waits `extra` more, kills it with
// SIGKILL, and returns the last change it acknowledged (-1 for none).
long run_and_kill(const std::filesystem::path& db, const std::string& key_hex, const char* mode,
                  int acks, std::chrono::microseconds extra) {
    // out[0] is the end read here, and out[1] becomes the writer's standard output.
    int out[2];
    EXPECT_EQ(::pipe(out), 0);
    const pid_t pid = ::fork();
    // The child only rearranges descriptors and calls execl. If that fails, _exit ends it without
    // running the test program's own exit handlers, and the parent sees the pipe end with no
    // acknowledgement.
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        ::execl(VORLAMEN_STORE_CRASH_WRITER, VORLAMEN_STORE_CRASH_WRITER, db.c_str(),
                key_hex.c_str(), mode, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    // The parent has to close its copy of the write end first, or the reads below would never meet
    // the end of the pipe and would hang after the kill.
    FILE* lines = ::fdopen(out[0], "r");
    long last = -1;
    unsigned n = 0;
    // Changes count from 0, so for 3 acks the loop stops once it has read ack 2. The count is
    // tested before fscanf, which would otherwise block waiting for a further line. A writer that
    // ends early also stops the loop.
    while (last + 1 < acks && std::fscanf(lines, " ack %u", &n) == 1) {
        last = n;
    }
    // The writer goes on working during this wait, so the kill can land in the middle of a later
    // change.
    std::this_thread::sleep_for(extra);
    ::kill(pid, SIGKILL);
    // Once waitpid returns, the writer is gone: it can no longer touch the database, and the pipe
    // is sure to end after what is already in it.
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Acknowledgements written before the kill still count.
    while (std::fscanf(lines, " ack %u", &n) == 1) {
        last = n;
    }
    std::fclose(lines);
    return last;
}

struct CrashCase {
    int acks;
    int extra_us;
};
// The acknowledgement to wait for and the microseconds after it vary together: {15, 2000} waits
// for ack 14 and kills about 2 ms later.
const CrashCase crash_points[] = {{1, 0}, {3, 150}, {8, 700}, {15, 2000}, {25, 50}};

class CrashTest : public ::testing::Test {
  protected:
    void SetUp() override { testing::create_store(db_, account_); }
    VaultStore reopen() { return testing::open_unlocked(db_, account_); }

    // The order of these members matters, as db_ is built from dir_ and key_hex_ from account_,
    // and members are initialised in the order declared.
    TempDir dir_;
    std::filesystem::path db_ = dir_ / "vault.sqlite";
    testing::TestAccount account_ = testing::make_account();
    std::string key_hex_ = encode_hex(account_.unlock_key.span());
};

TEST_F(CrashTest, SingleSavesSurviveAKill) {
    long total = -1;
    for (const CrashCase& point : crash_points) {
        SCOPED_TRACE(point.acks);
        const long last = run_and_kill(db_, key_hex_, "single", point.acks,
                                       std::chrono::microseconds(point.extra_us));
        total = std::max(total, last);
        VaultStore store = reopen();
        // A signed counter is needed: last is -1 when nothing was acknowledged, and the loop must
        // then not run.
        for (long n = 0; n <= last; ++n) {
            auto item = read_item(store, crash_id(1, static_cast<std::uint32_t>(n)));
            ASSERT_TRUE(item.has_value()) << n << ": " << item.error().debug();
        }
        // Beyond single reads, the full list and the pending changes must still be readable.
        ASSERT_TRUE(list_items(store, ItemFilter::All).has_value());
        ASSERT_TRUE(list_pending(store).has_value());
    }
    // If no round had an acknowledgement, the loops above would have checked nothing.
    EXPECT_GE(total, 0);
}

TEST_F(CrashTest, BatchesAreWholeOrAbsent) {
    for (const CrashCase& point : crash_points) {
        SCOPED_TRACE(point.acks);
        const long last = run_and_kill(db_, key_hex_, "batch", point.acks,
                                       std::chrono::microseconds(point.extra_us));
        VaultStore store = reopen();
        // Looks two batches past the last acknowledged one: for last = 2 it checks 0 to 4. With
        // last = -1 the unsigned sum wraps to 2, so batches 0 and 1 are still checked.
        for (std::uint32_t n = 0; n < static_cast<std::uint32_t>(last) + 3; ++n) {
            int present = 0;
            for (std::uint8_t k = 0; k < 5; ++k) {
                present += read_item(store, crash_id(2, n, k)).has_value() ? 1 : 0;
            }
            // A batch not acknowledged may be missing or complete, but 1 to 4 items would mean
            // that part of a transaction was kept.
            EXPECT_TRUE(present == 0 || present == 5) << "batch " << n << ": " << present;
            if (static_cast<long>(n) <= last) {
                EXPECT_EQ(present, 5) << "acknowledged batch " << n;
            }
        }
    }
}

TEST_F(CrashTest, TrashAndRestoreKeepTheAcknowledgedState) {
    for (const CrashCase& point : crash_points) {
        SCOPED_TRACE(point.acks);
        // Each round needs a new vault, because the state expected is worked out from this run's
        // changes alone.
        std::filesystem::remove(db_);
        testing::create_store(db_, account_);
        const long last = run_and_kill(db_, key_hex_, "trash", point.acks,
                                       std::chrono::microseconds(point.extra_us));
        ASSERT_GE(last, 0);
        VaultStore store = reopen();
        auto trashed_at = item_trashed_at(store, crash_id(3, 0));
        ASSERT_TRUE(trashed_at.has_value());
        // The acknowledged state, or the next one if its commit landed before the kill.
        auto state_after = [](long n) -> std::optional<std::int64_t> {
            // Odd changes put the item in the trash with their own number as the time, and even
            // ones leave it outside. For last = 7 the time may be 7, or empty if change 8 was
            // committed as well.
            if (n % 2 == 1) {
                return n;
            }
            return std::nullopt;
        };
        EXPECT_TRUE(*trashed_at == state_after(last) || *trashed_at == state_after(last + 1));
        auto pending = list_pending(store);
        ASSERT_TRUE(pending.has_value());
        // The limit holds however many changes were made, so repeated trashing and restoring must
        // not pile up pending entries.
        EXPECT_LE(pending->size(), 2u);  // content, and one of trash or restore
    }
}

TEST_F(CrashTest, RecordWritesSurviveAKill) {
    for (const CrashCase& point : crash_points) {
        SCOPED_TRACE(point.acks);
        const long last = run_and_kill(db_, key_hex_, "record", point.acks,
                                       std::chrono::microseconds(point.extra_us));
        VaultStore store = reopen();
        for (long n = 0; n <= last; ++n) {
            auto record = read_record(store, "record-" + std::to_string(n));
            // The outer value says the read worked, the inner one that the record exists.
            ASSERT_TRUE(record.has_value() && record->has_value()) << n;
        }
    }
}

std::vector<std::string> names_in(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // directory_iterator gives entries in no set order, so sorting makes the result comparable.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(CrashCreate, ACreationKilledBeforeItsCommitDoesNotStopTheNext) {
    TempDir dir;
    const auto db = dir / "vault.sqlite";
    // The result -1 alone would also come from a writer that failed to start. The temporary file
    // checked below shows that creation had begun.
    EXPECT_EQ(run_and_kill(db, "-", "create-killed", 1, std::chrono::microseconds(0)), -1);
    // Only the temporary file (and perhaps its journal) is left; nothing at the vault's path.
    EXPECT_FALSE(std::filesystem::exists(db));
    EXPECT_TRUE(std::filesystem::exists(vault_creation_path(db)));
    EXPECT_EQ(VaultStore::open(db).error(), VaultErrorKind::Io);
    auto store = testing::create_store(db, testing::make_account());
    EXPECT_TRUE(store.is_unlocked());
    // The new creation must also have cleared the leftovers, so the vault is the sole entry in the
    // folder.
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"vault.sqlite"});
}

// Kills account set-up at points spread over the time one creation takes. Each outcome is no vault
// at the path (and the next creation succeeds and clears what was left) or a whole vault that
// opens and unlocks, which a later creation never replaces.
TEST(CrashCreate, AKilledCreationLeavesNoVaultOrAWholeOne) {
    std::chrono::microseconds creation{};
    {
        // Times one creation on this machine, so that the kill points fit its speed.
        TempDir scratch;
        const auto started = std::chrono::steady_clock::now();
        (void)testing::create_store(scratch / "vault.sqlite", testing::make_account());
        creation = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - started);
    }
    // One key serves every round: the writer gets it as hex, and this process uses it to unlock
    // what the writer made.
    const SecretBytes key(testing::make_account().unlock_key);
    const std::string key_hex = encode_hex(key.span());
    constexpr int points = 24;
    for (int point = 0; point < points; ++point) {
        // From the start of creation to half as long again after its usual end.
        const auto extra = creation * point * 3 / (2 * (points - 1));
        SCOPED_TRACE(extra.count());
        TempDir dir;
        const auto db = dir / "vault.sqlite";
        const long last = run_and_kill(db, key_hex, "create", 1, extra);
        if (!std::filesystem::exists(db)) {
            // Ack 1 is the one that promises a vault; ack 0 may arrive without one.
            ASSERT_LT(last, 1) << "acknowledged, yet no vault";
            auto store = testing::create_store(db, testing::make_account());
            EXPECT_TRUE(store.is_unlocked());
            EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"vault.sqlite"});
            continue;
        }
        {
            auto store = VaultStore::open(db);
            ASSERT_TRUE(store.has_value()) << store.error().debug();
            EXPECT_TRUE(unlock_account(*store, KeyView(key.data(), key_bytes)).has_value());
        }
        // The store opened above is destroyed at the end of its block, before the bytes are taken.
        // Comparing them afterwards shows that the refused creation left the vault untouched.
        const std::string before = testing::file_bytes(db);
        EXPECT_EQ(create_vault_file(db).error(), VaultErrorKind::AlreadyExists);
        EXPECT_EQ(testing::file_bytes(db), before);
    }
}

}  // namespace
}  // namespace vorlamen::vault
