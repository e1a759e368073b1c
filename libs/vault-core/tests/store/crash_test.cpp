#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "crash_ids.h"
#include "vault/base/encoding.h"
#include "vault/store/item_rows.h"
#include "vault/store/items.h"
#include "vault/store/pending.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::vault {
namespace {

using testing::crash_id;
using testing::TempDir;

// Starts the writer, lets it acknowledge `acks` changes, waits `extra` more, kills it with
// SIGKILL, and returns the last change it acknowledged (-1 for none).
long run_and_kill(const std::filesystem::path& db, const std::string& key_hex, const char* mode,
                  int acks, std::chrono::microseconds extra) {
    int out[2];
    EXPECT_EQ(::pipe(out), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        ::execl(VORLAMEN_STORE_CRASH_WRITER, VORLAMEN_STORE_CRASH_WRITER, db.c_str(),
                key_hex.c_str(), mode, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    FILE* lines = ::fdopen(out[0], "r");
    long last = -1;
    unsigned n = 0;
    while (last + 1 < acks && std::fscanf(lines, "ack %u\n", &n) == 1) {
        last = n;
    }
    std::this_thread::sleep_for(extra);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Acknowledgements written before the kill still count.
    while (std::fscanf(lines, "ack %u\n", &n) == 1) {
        last = n;
    }
    std::fclose(lines);
    return last;
}

struct CrashCase {
    int acks;
    int extra_us;
};
const CrashCase crash_points[] = {{1, 0}, {3, 150}, {8, 700}, {15, 2000}, {25, 50}};

class CrashTest : public ::testing::Test {
  protected:
    void SetUp() override { testing::create_store(db_, account_); }
    VaultStore reopen() { return testing::open_unlocked(db_, account_); }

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
        for (long n = 0; n <= last; ++n) {
            auto item = read_item(store, crash_id(1, static_cast<std::uint32_t>(n)));
            ASSERT_TRUE(item.has_value()) << n << ": " << item.error().debug();
        }
        ASSERT_TRUE(list_items(store, ItemFilter::All).has_value());
        ASSERT_TRUE(list_pending(store).has_value());
    }
    EXPECT_GE(total, 0);
}

TEST_F(CrashTest, BatchesAreWholeOrAbsent) {
    for (const CrashCase& point : crash_points) {
        SCOPED_TRACE(point.acks);
        const long last = run_and_kill(db_, key_hex_, "batch", point.acks,
                                       std::chrono::microseconds(point.extra_us));
        VaultStore store = reopen();
        for (std::uint32_t n = 0; n < static_cast<std::uint32_t>(last) + 3; ++n) {
            int present = 0;
            for (std::uint8_t k = 0; k < 5; ++k) {
                present += read_item(store, crash_id(2, n, k)).has_value() ? 1 : 0;
            }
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
            if (n % 2 == 1) {
                return n;
            }
            return std::nullopt;
        };
        EXPECT_TRUE(*trashed_at == state_after(last) || *trashed_at == state_after(last + 1));
        auto pending = list_pending(store);
        ASSERT_TRUE(pending.has_value());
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
            ASSERT_TRUE(record.has_value() && record->has_value()) << n;
        }
    }
}

TEST(CrashCreate, ACreationKilledBeforeItsCommitDoesNotStopTheNext) {
    TempDir dir;
    const auto db = dir / "vault.sqlite";
    EXPECT_EQ(run_and_kill(db, "-", "create-killed", 1, std::chrono::microseconds(0)), -1);
    ASSERT_TRUE(std::filesystem::exists(db));
    EXPECT_EQ(std::filesystem::file_size(db), 0u);
    EXPECT_EQ(VaultStore::open(db).error(), VaultErrorKind::NotAVault);
    auto store = testing::create_store(db, testing::make_account());
    EXPECT_TRUE(store.is_unlocked());
    EXPECT_FALSE(std::filesystem::exists(dir / "vault.sqlite-journal"));
}

}  // namespace
}  // namespace vorlamen::vault
