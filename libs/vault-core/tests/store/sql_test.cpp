/*
 * Covers the SQL layer under the vault store: statement text joined at compile time, typed column
 * readers, nested transactions, change counting and schema changes. ConnectionTest works on one
 * store's connection, with the destinations table as a plain target for writes. TwoWritersTest
 * opens two stores on one file and runs them on separate threads to check waiting, fairness and
 * the busy timeout.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <string>
#include <thread>

#include "vault/store/items.h"
#include "vault/store/sql.h"
#include "vault/store/vault_store.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::vault {
namespace {

using testing::TempDir;

// The checks are static assertions, so a wrong join stops the build instead of failing at run
// time.
TEST(Sql, JoinsLiteralsAtCompileTime) {
    static constexpr detail::SqlPart columns{"a, b"};
    constexpr Sql joined = sql_join<"SELECT ", columns, " FROM t">;
    static_assert(joined.text() == "SELECT a, b FROM t");
    constexpr Sql plain = "SELECT 1";
    static_assert(plain.text() == "SELECT 1");
}

// store_ comes last so that it is destroyed before the account and directory it was created with.
class ConnectionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        store_.emplace(testing::create_store(dir_ / "vault.sqlite", account_));
    }
    Connection& conn() { return store_->conn(); }
    VaultStore& store() { return *store_; }

    TempDir dir_;
    testing::TestAccount account_ = testing::make_account();
    std::optional<VaultStore> store_;
};

// SQLite itself converts between column types on request. The readers must instead return an error
// when the stored type differs from the one asked for.
TEST_F(ConnectionTest, ColumnReadersCheckTheStorageClass) {
    auto statement = conn().prepare("SELECT 1, 'text', x'00', NULL");
    ASSERT_TRUE(statement.has_value());
    ASSERT_EQ(statement->step(), true);
    EXPECT_EQ(statement->integer(0), 1);
    EXPECT_EQ(statement->text(1), "text");
    EXPECT_EQ(statement->blob(2)->size(), 1u);
    // NULL is accepted only through an optional reader; the plain integer reader refuses it below.
    EXPECT_FALSE(statement->optional_blob(3)->has_value());

    struct Row {
        const char* name;
        std::expected<void, VaultError> result;
    };
    // The readers return different value types. This drops the value and keeps the error so that
    // all results fit one table.
    auto as_void = [](auto&& r) -> std::expected<void, VaultError> {
        if (!r) {
            return std::unexpected(r.error());
        }
        return {};
    };
    // All four reads happen here, while the statement still stands on its row; the loop only looks
    // at the saved results.
    const Row rows[] = {
        {"integer read as text", as_void(statement->text(0))},
        {"text read as blob", as_void(statement->blob(1))},
        {"blob read as integer", as_void(statement->integer(2))},
        {"null read as integer", as_void(statement->integer(3))},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_FALSE(row.result.has_value());
        ASSERT_EQ(row.result.error(), VaultErrorKind::Database);
        EXPECT_EQ(row.result.error().database_error()->kind, DatabaseError::Kind::WrongColumnType);
    }
}

// The limits are exact: 4294967295 is the largest 32-bit value and passes, one more fails, and so
// does -1. The column type is right in each case, so the error is about range and not type.
TEST_F(ConnectionTest, U32RangeIsADatabaseError) {
    auto statement = conn().prepare("SELECT 4294967295, 4294967296, -1");
    ASSERT_TRUE(statement.has_value());
    ASSERT_EQ(statement->step(), true);
    EXPECT_EQ(statement->u32(0), 4294967295u);
    for (int column : {1, 2}) {
        auto value = statement->u32(column);
        ASSERT_FALSE(value.has_value());
        EXPECT_EQ(value.error().database_error()->kind, DatabaseError::Kind::IntegerOutOfRange);
    }
}

// Both statements have the same text, and the outer one is still in use. If the cache handed out
// the same statement twice, stepping the inner one would disturb the outer one's row.
TEST_F(ConnectionTest, ANestedUseOfACachedStatementGetsItsOwn) {
    auto outer = conn().prepare("SELECT 1");
    ASSERT_TRUE(outer.has_value());
    ASSERT_EQ(outer->step(), true);
    auto inner = conn().prepare("SELECT 1");
    ASSERT_TRUE(inner.has_value());
    ASSERT_EQ(inner->step(), true);
    EXPECT_EQ(inner->integer(0), 1);
    EXPECT_EQ(outer->integer(0), 1);
}

// A transaction opened inside another acts as a savepoint. The count goes from 1, with the dropped
// inner insert gone, to 2 after an inner commit, and to 0 once the outer one is dropped: an inner
// commit lasts only if the outer one commits too.
TEST_F(ConnectionTest, DroppedTransactionRollsBackAndSavepointsNest) {
    auto count = [&] {
        auto s = conn().prepare("SELECT count(*) FROM destinations");
        EXPECT_EQ(s->step(), true);
        return *s->integer(0);
    };
    {
        auto outer = store().transaction();
        ASSERT_TRUE(outer.has_value());
        ASSERT_TRUE(conn().execute("INSERT INTO destinations (id, space) VALUES (x'01', x'02')"));
        {
            auto inner = store().transaction();
            ASSERT_TRUE(inner.has_value());
            ASSERT_TRUE(
                conn().execute("INSERT INTO destinations (id, space) VALUES (x'03', x'04')"));
            // Dropped: only the inner insert goes.
        }
        EXPECT_EQ(count(), 1);
        {
            auto inner = store().transaction();
            ASSERT_TRUE(
                conn().execute("INSERT INTO destinations (id, space) VALUES (x'05', x'06')"));
            ASSERT_TRUE(inner->commit());
        }
        EXPECT_EQ(count(), 2);
        // The outer one is dropped too: nothing stays.
    }
    EXPECT_EQ(count(), 0);
    // Autocommit is back on, so no transaction was left open.
    EXPECT_TRUE(conn().in_autocommit());
}

TEST_F(ConnectionTest, AFailedStatementKeepsItsErrorAndTheTransactionRollsBack) {
    {
        auto transaction = store().transaction();
        ASSERT_TRUE(conn().execute("INSERT INTO destinations (id, space) VALUES (x'01', x'02')"));
        // STRICT: text in a BLOB column fails.
        auto failed = conn().execute("INSERT INTO destinations (id, space) VALUES (x'03', 'no')");
        ASSERT_FALSE(failed.has_value());
        EXPECT_EQ(failed.error(), VaultErrorKind::Database);
        // The text comes from SQLite and is checked while the transaction is still open; the error
        // must carry it along.
        EXPECT_NE(failed.error().database_error()->message.find("cannot store TEXT"),
                  std::string::npos);
    }
    auto s = conn().prepare("SELECT count(*) FROM destinations");
    ASSERT_EQ(s->step(), true);
    // The first insert was valid, but it goes as well, because the transaction ended without a
    // commit.
    EXPECT_EQ(s->integer(0), 0);
}

// The counter and the listener are fed per changed row, not per statement: three inserted rows add
// 3, and deleting them adds 3 more.
TEST_F(ConnectionTest, EveryChangedRowIsCountedAndHeard) {
    int heard = 0;
    store().set_change_listener([&] { ++heard; });
    const std::uint64_t before = store().change_count();
    ASSERT_TRUE(
        conn().execute("INSERT INTO destinations (id, space) VALUES (x'01', x'02'), "
                       "(x'03', x'04'), (x'05', x'06')"));
    EXPECT_EQ(store().change_count(), before + 3);
    EXPECT_EQ(heard, 3);
    // Emptying a table: every row is counted.
    ASSERT_TRUE(conn().execute("DELETE FROM destinations WHERE 1"));
    EXPECT_EQ(store().change_count(), before + 6);
    EXPECT_EQ(heard, 6);
    // An empty function removes the listener. Counting goes on without it, so the count reaches 7
    // while `heard` stays at 6.
    store().set_change_listener({});
    ASSERT_TRUE(conn().execute("INSERT INTO destinations (id, space) VALUES (x'01', x'02')"));
    EXPECT_EQ(store().change_count(), before + 7);
    EXPECT_EQ(heard, 6);
    // Also without a WHERE clause, which SQLite would otherwise run as one truncation.
    ASSERT_TRUE(conn().execute("INSERT INTO destinations (id, space) VALUES (x'03', x'04')"));
    ASSERT_TRUE(conn().execute("DELETE FROM destinations"));
    // One more insert makes 8, and the delete of the two remaining rows makes 10. A truncation
    // would have left it at 8.
    EXPECT_EQ(store().change_count(), before + 10);
    // Changes to destinations don't touch the separate counter for server items.
    EXPECT_EQ(store().server_item_change_count(), 0u);
}

// Whole-table deletes are authorized row by row; the deletes a DROP or a schema change asks for
// must still be allowed, or SQLite would skip the statement without an error.
TEST_F(ConnectionTest, SchemaChangesStillTakeEffect) {
    // Lists the test's own schema objects by prefix. In GLOB the underscore stands for itself,
    // unlike in LIKE. With no match group_concat gives NULL, which becomes an empty string here.
    const auto names = [&] {
        auto statement = conn().prepare(
            "SELECT group_concat(name, ' ') FROM (SELECT name FROM sqlite_schema WHERE name GLOB "
            "'t_*' ORDER BY name)");
        EXPECT_TRUE(statement.has_value());
        EXPECT_TRUE(statement->step_row().has_value());
        auto text = statement->optional_text(0);
        return text && *text ? std::string(**text) : std::string();
    };
    ASSERT_TRUE(conn().execute("CREATE TABLE t_one (a, b)"));
    ASSERT_TRUE(conn().execute("CREATE INDEX t_one_a ON t_one (a)"));
    ASSERT_TRUE(conn().execute("CREATE TABLE t_two (x)"));
    ASSERT_TRUE(conn().execute("CREATE VIEW t_view AS SELECT 1"));
    ASSERT_TRUE(
        conn().execute("CREATE TRIGGER t_trigger AFTER INSERT ON t_one BEGIN "
                       "DELETE FROM t_two; END"));
    ASSERT_TRUE(conn().execute("INSERT INTO t_two VALUES (1)"));
    ASSERT_TRUE(conn().execute("INSERT INTO t_one VALUES (1, 2)"));  // the trigger empties t_two
    EXPECT_EQ(names(), "t_one t_one_a t_trigger t_two t_view");
    // Covers each kind of drop, plus a column drop that rewrites a table. t_one outlives this
    // loop, so its name is the only one left afterwards.
    const Sql drops[] = {"DROP TRIGGER t_trigger", "DROP VIEW t_view", "DROP INDEX t_one_a",
                         "DROP TABLE t_two", "ALTER TABLE t_one DROP COLUMN b"};
    for (const Sql& drop : drops) {
        ASSERT_TRUE(conn().execute(drop)) << drop.text();
    }
    // Reads the schema again because a successful call alone doesn't show that the object is gone.
    EXPECT_EQ(names(), "t_one");
    ASSERT_TRUE(conn().execute("DROP TABLE t_one"));
    EXPECT_EQ(names(), "");
}

// Two stores on one file, as two processes hold it, each used by its own thread. A save reads the
// old copy before it writes: begun deferred, its read lock could not wait to become a write lock
// and the second writer failed at once instead of waiting for the first.
class TwoWritersTest : public ::testing::Test {
  protected:
    // Creates the file and lets the store go at once; each test then opens its own two stores on
    // it.
    void SetUp() override { (void)testing::create_store(db_, account_); }

    // Holds `store`'s write transaction with one saved item on another thread for `hold`, then
    // commits; `held` is ready once the lock is taken.
    std::thread hold_write_lock(VaultStore& store, const Item& item, std::chrono::milliseconds hold,
                                std::promise<void>& held) {
        // The store, item and promise are captured by reference, so the caller must keep them
        // alive and join the thread before they go out of scope.
        return std::thread([&store, &item, hold, &held] {
            auto transaction = store.transaction();
            EXPECT_TRUE(transaction.has_value());
            EXPECT_TRUE(save_item(store, item).has_value());
            // Signalled after the save and whether or not the expectations held, so the waiting
            // test can't hang on a failure here.
            held.set_value();
            std::this_thread::sleep_for(hold);
            if (transaction) {
                EXPECT_TRUE(transaction->commit().has_value());
            }
        });
    }

    TempDir dir_;
    std::filesystem::path db_ = dir_ / "vault.sqlite";
    testing::TestAccount account_ = testing::make_account();
    Item first_ = testing::note_item("first");
    Item second_ = testing::note_item("second");
};

TEST_F(TwoWritersTest, TheSecondWaitsForTheFirstsCommit) {
    VaultStore a = testing::open_unlocked(db_, account_);
    VaultStore b = testing::open_unlocked(db_, account_);
    std::promise<void> held;
    std::thread holder = hold_write_lock(a, first_, std::chrono::milliseconds(300), held);
    // Without this wait the second save could come first and find no lock to wait for.
    held.get_future().wait();
    auto saved = save_item(b, second_);
    // Joined before the assertions: a failed ASSERT returns from the test, and destroying a thread
    // that is still joinable ends the program. It also means store `a` is used by one thread at a
    // time.
    holder.join();
    ASSERT_TRUE(saved.has_value()) << saved.error().debug();
    EXPECT_TRUE(read_item(b, first_.id).has_value());
    EXPECT_TRUE(read_item(a, second_.id).has_value());
}

// Two stores that save in a loop, each on its own thread: a waiter that polls seldom keeps missing
// the short moments between the other's commits and falls far behind, or runs out its timeout.
// The counts are compared with each other, not with a time, so the check is one of fairness; the
// bound is loose enough for a thread the scheduler starves on a busy machine.
TEST_F(TwoWritersTest, BothMakeSteadyProgress) {
    constexpr long enough = 50;
    // This is 1000 saves. If one writer gets that far while the other is still below 50, the run
    // ends early.
    constexpr long far_ahead = 20 * enough;
    VaultStore a = testing::open_unlocked(db_, account_);
    VaultStore b = testing::open_unlocked(db_, account_);
    // Neither thread saves until both have arrived, so thread start-up time gives no head start.
    std::latch ready(2);
    std::atomic<bool> stop{false};
    // The counters are atomic because the main thread polls them. The string isn't, so it is
    // written before the thread ends and read only after the join.
    struct Tally {
        std::atomic<long> saves = 0;
        std::atomic<bool> failed = false;
        std::string failure;
    };
    // The item is a copy, so each thread changes its own title. The title changes with every save.
    const auto writer = [&](VaultStore& store, Item item, Tally& tally) {
        ready.arrive_and_wait();
        while (!stop.load()) {
            item.title = SecretString("save " + std::to_string(tally.saves.load()));
            if (auto saved = save_item(store, item); !saved) {
                tally.failure = saved.error().debug();
                tally.failed = true;
                return;
            }
            ++tally.saves;
        }
    };
    Tally tally_a;
    Tally tally_b;
    std::thread thread_a(writer, std::ref(a), first_, std::ref(tally_a));
    std::thread thread_b(writer, std::ref(b), second_, std::ref(tally_b));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Runs until both writers have 50 saves, one has 1000, one has failed, or 60 seconds have
    // passed.
    while (std::chrono::steady_clock::now() < deadline && !tally_a.failed && !tally_b.failed &&
           std::min(tally_a.saves.load(), tally_b.saves.load()) < enough &&
           std::max(tally_a.saves.load(), tally_b.saves.load()) < far_ahead) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Must come before the joins, since a writer that doesn't fail leaves its loop only on this
    // flag.
    stop = true;
    thread_a.join();
    thread_b.join();
    EXPECT_EQ(tally_a.failure, "");
    EXPECT_EQ(tally_b.failure, "");
    // For example, 1000 saves against 30 ends the loop and fails here because 30 is below 50.
    EXPECT_GE(std::min(tally_a.saves.load(), tally_b.saves.load()), enough)
        << tally_a.saves.load() << " against " << tally_b.saves.load();
}

TEST_F(TwoWritersTest, TheSecondGivesUpAfterTheBusyTimeoutLeavingNothing) {
    VaultStore a = testing::open_unlocked(db_, account_);
    VaultStore b = testing::open_unlocked(db_, account_);
    std::promise<void> held;
    // Past the 5000 ms busy timeout.
    std::thread holder = hold_write_lock(a, first_, std::chrono::milliseconds(5500), held);
    held.get_future().wait();
    // Blocks for about 5 seconds and gives up while the other store still holds the lock for
    // roughly half a second more.
    auto saved = save_item(b, second_);
    holder.join();
    ASSERT_FALSE(saved.has_value());
    ASSERT_EQ(saved.error().kind(), VaultErrorKind::Database);
    EXPECT_EQ(saved.error().database_error()->code, 5);  // SQLITE_BUSY
    // The failed save left no transaction open, so the store can be used again.
    EXPECT_TRUE(b.conn().in_autocommit());
    EXPECT_EQ(read_item(b, second_.id).error(), VaultErrorKind::ItemNotFound);
    // Only the holder's item was committed, along with its one pending content entry; the save
    // that timed out added neither.
    EXPECT_EQ(testing::raw_query(db_, "SELECT count(*) FROM items"), "1");
    EXPECT_EQ(testing::raw_query(db_, "SELECT count(*) FROM pending WHERE kind = 'content'"), "1");
}

}  // namespace
}  // namespace vorlamen::vault
