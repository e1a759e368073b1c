// Saving items beside raw SQLite doing the same writes on the same file system with the same
// pragmas: one batch of 10,000 items in one transaction (SaveNewItemToSpace, the two sides timed in
// turns inside each iteration, each into a fresh vault made untimed: "ratio"), and single saves in
// a transaction each (new items, and unchanged re-saves). The raw side writes pre-sealed rows of
// the same sizes.
#include <benchmark/benchmark.h>
#include <sodium.h>
#include <sqlite3.h>

#include <filesystem>
#include <vector>

#include "bench_check.h"
#include "bench_item_mix.h"
#include "bench_vault.h"
#include "paired_timing.h"
#include "vault/crypto/keyset.h"
#include "vault/crypto/public_key.h"
#include "vault/store/items.h"
#include "vault/store/vault_store.h"

namespace {

using namespace vorlamen::vault;
using vorlamen::bench::check;
using vorlamen::bench::must;

// Measures what the vault store costs on top of the SQLite work beneath it. Each benchmark starts
// from a vault file made by fresh_vault, and the raw side opens such a file through its own
// connection, so both sides write into the same tables. raw_rows turns the shared item mix into
// rows of random bytes before a loop starts, and Raw::save replays the statements for one row
// inside a transaction that its caller opens and commits. The batch benchmark times the two sides
// in pairs, while the single saves are separate benchmarks compared by their reported times.
constexpr std::size_t item_count = 10000;

// The mix is built on the first call and then kept, so later callers see the same items and ids.
// SaveNewItemToSpace reaches it through raw_rows before its loop, which keeps the building out of
// the timed part.
const std::vector<Item>& items() {
    static const std::vector<Item> mix = vorlamen::bench::item_mix(item_count);
    return mix;
}

const std::filesystem::path bench_dir = std::filesystem::current_path() / "vault_store_bench";

// A new vault (under the build folder) and its unlocked store.
VaultStore fresh_vault(const std::filesystem::path& path) {
    const SecretBytes unlock_key(key_bytes);
    return vorlamen::bench::fresh_vault(path, KeyView(unlock_key.data(), key_bytes));
}

// The rows the raw side writes: ids and nonce/ciphertext of each item's sealed size.
struct RawRow {
    Bytes id, nonce, ciphertext;
    std::string target;
};
std::vector<RawRow> raw_rows() {
    std::vector<RawRow> rows;
    for (const Item& item : items()) {
        RawRow row;
        row.id.assign(item.id.bytes().begin(), item.id.bytes().end());
        row.nonce.resize(nonce_bytes);
        // The JSON is made only for its length: 200 bytes of JSON give a blob of 200 + tag_bytes.
        // Random content will do, because the raw side never opens the blob.
        row.ciphertext.resize(must(item.to_json(), "Item::to_json").size() + tag_bytes);
        randombytes_buf(row.nonce.data(), row.nonce.size());
        randombytes_buf(row.ciphertext.data(), row.ciphertext.size());
        static const char digits[] = "0123456789abcdef";
        for (std::uint8_t b : row.id) {
            // The high half goes first, so byte 0x3f becomes "3f", and a 16-byte id gives the 32
            // characters that save binds as the pending target.
            row.target.push_back(digits[b >> 4]);
            row.target.push_back(digits[b & 15]);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// The raw side: the same file layout, flags and pragmas as the store's connection.
struct Raw {
    sqlite3* db = nullptr;
    sqlite3_stmt *select_nonce, *select_row, *upsert_item, *bump, *upsert_pending;
    explicit Raw(const std::filesystem::path& path) {
        // Without SQLITE_OPEN_CREATE the file must already exist, and the statements below need
        // its tables to compile. Callers therefore make a vault at this path, and close it, before
        // constructing Raw.
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        sqlite3_busy_timeout(db, 5000);
        // With secure_delete SQLite overwrites deleted content with zeros, which adds to the cost
        // of replacing a row, so it has to be set before the timed writes.
        sqlite3_exec(db, "PRAGMA secure_delete = 1", nullptr, nullptr, nullptr);
        prepare("SELECT nonce FROM items WHERE id = ?1", &select_nonce);
        prepare("SELECT ciphertext FROM items WHERE id = ?1 AND nonce = ?2", &select_row);
        // On a known id the row is updated in place; "excluded" names the values that the insert
        // tried to write.
        prepare(
            "INSERT INTO items (id, nonce, ciphertext) VALUES (?1, ?2, ?3) ON CONFLICT (id) DO "
            "UPDATE SET nonce = excluded.nonce, ciphertext = excluded.ciphertext",
            &upsert_item);
        // RETURNING hands back the raised counter in the same statement: a stored generation of 7
        // becomes 8, and 8 is what the pending row receives.
        prepare(
            "UPDATE sync_state SET generation = generation + 1 WHERE singleton = 1 RETURNING "
            "generation",
            &bump);
        prepare(
            "INSERT INTO pending (kind, target, generation) VALUES ('content', ?1, ?2) ON "
            "CONFLICT (kind, target) DO UPDATE SET generation = excluded.generation",
            &upsert_pending);
    }
    ~Raw() {
        // Statements go first, since sqlite3_close refuses to close a connection that still has
        // unfinalized ones. A statement prepared by a caller through prepare is not in this list
        // and must be finalized by that caller before Raw goes away.
        for (sqlite3_stmt* s : {select_nonce, select_row, upsert_item, bump, upsert_pending}) {
            sqlite3_finalize(s);
        }
        sqlite3_close(db);
    }
    void prepare(const char* sql, sqlite3_stmt** out) {
        sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, out, nullptr);
    }
    static void run(sqlite3_stmt* s) {
        // Stepping on past the rows brings the statement to its end; the reset then makes it ready
        // for reuse, and clearing the bindings drops the copied values.
        while (sqlite3_step(s) == SQLITE_ROW) {
        }
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
    }
    // Follows one save through: look up the old nonce, read the old ciphertext if there is one,
    // write the new row, and for a new item raise the generation and queue it. It opens no
    // transaction itself, so the caller decides how many rows share a commit.
    void save(const RawRow& row, bool is_new) {
        sqlite3_bind_blob(select_nonce, 1, row.id.data(), 16, SQLITE_TRANSIENT);
        const bool found = sqlite3_step(select_nonce) == SQLITE_ROW;
        if (found) {
            sqlite3_bind_blob(select_row, 1, row.id.data(), 16, SQLITE_TRANSIENT);
            // The blob pointer belongs to select_nonce's current row and is valid only until that
            // statement is stepped or reset. The reset therefore comes after this block, and
            // SQLITE_TRANSIENT makes SQLite take its own copy.
            sqlite3_bind_blob(select_row, 2, sqlite3_column_blob(select_nonce, 0), 24,
                              SQLITE_TRANSIENT);
            run(select_row);
        }
        sqlite3_reset(select_nonce);
        sqlite3_bind_blob(upsert_item, 1, row.id.data(), 16, SQLITE_TRANSIENT);
        sqlite3_bind_blob(upsert_item, 2, row.nonce.data(), 24, SQLITE_TRANSIENT);
        sqlite3_bind_blob(upsert_item, 3, row.ciphertext.data(),
                          static_cast<int>(row.ciphertext.size()), SQLITE_TRANSIENT);
        run(upsert_item);
        if (is_new) {
            // The first step applies the update and yields the new generation. It must be read
            // before run, which steps to the end and resets the statement.
            sqlite3_step(bump);
            const sqlite3_int64 generation = sqlite3_column_int64(bump, 0);
            run(bump);
            sqlite3_bind_text(upsert_pending, 1, row.target.data(), 32, SQLITE_TRANSIENT);
            sqlite3_bind_int64(upsert_pending, 2, generation);
            run(upsert_pending);
        }
    }
};

void SaveNewItemToSpace(benchmark::State& state) {
    const auto path = bench_dir / "batch.sqlite";
    const auto raw_path = bench_dir / "raw-batch.sqlite";
    const std::vector<RawRow> rows = raw_rows();
    const Bytes space(16, 9);
    vorlamen::bench::PairedTiming timing;
    for (auto _ : state) {
        {
            // The store lives in its own block outside the timed lambda, so neither creating nor
            // closing the vault counts towards the save.
            VaultStore store = fresh_vault(path);
            timing.measured([&] {
                auto saved = save_new_item_to_space(store, items(), IdBytes{9});
                benchmark::DoNotOptimize(saved);
            });
        }
        { VaultStore store = fresh_vault(raw_path); }
        Raw raw(raw_path);
        sqlite3_stmt* destination = nullptr;
        // Prepared outside the timed part, like the statements in Raw's constructor, so the
        // baseline pays for executing SQL but not for compiling it.
        raw.prepare(
            "INSERT INTO destinations (id, space) VALUES (?1, ?2) ON CONFLICT (id) DO "
            "UPDATE SET space = excluded.space",
            &destination);
        // BEGIN and COMMIT are inside the timing, so the cost of committing the whole batch is
        // part of the baseline.
        timing.baseline([&] {
            sqlite3_exec(raw.db, "BEGIN DEFERRED", nullptr, nullptr, nullptr);
            for (const RawRow& row : rows) {
                raw.save(row, true);
                sqlite3_bind_blob(destination, 1, row.id.data(), 16, SQLITE_TRANSIENT);
                sqlite3_bind_blob(destination, 2, space.data(), 16, SQLITE_TRANSIENT);
                Raw::run(destination);
            }
            sqlite3_exec(raw.db, "COMMIT", nullptr, nullptr, nullptr);
        });
        // This has to happen before raw is destroyed at the end of the iteration, or its
        // connection could not close.
        sqlite3_finalize(destination);
        timing.next(state);
    }
    timing.report(state, "save_new_item_to_space", "raw_sqlite_batch");
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(item_count));
}
// Manual time keeps the vault creation between the timed parts out of the result. Three fixed
// iterations save 3 x 10,000 = 30,000 items on each side.
BENCHMARK(SaveNewItemToSpace)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// One save per iteration, each in its own transaction; `resave` saves an unchanged copy of an
// item already stored (read, seal, upsert, nothing queued).
void SaveItem(benchmark::State& state) {
    const bool resave = state.range(0) != 0;
    VaultStore store = fresh_vault(bench_dir / "single.sqlite");
    // A re-save needs its item to be stored already, so the whole mix is saved first, outside the
    // timed loop.
    if (resave) {
        check(save_new_item_to_space(store, items(), std::nullopt), "save_new_item_to_space");
    }
    std::size_t next = 0;
    for (auto _ : state) {
        // The index wraps at the end of the mix: save number 10,000, counted from zero, takes item
        // 0 again.
        auto saved = save_item(store, items()[next++ % item_count]);
        benchmark::DoNotOptimize(saved);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SaveItem)->ArgName("resave")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void RawSqliteSingle(benchmark::State& state) {
    const bool resave = state.range(0) != 0;
    const auto path = bench_dir / "raw-single.sqlite";
    // Not const, because the loop below gives a row a new nonce before saving it.
    std::vector<RawRow> rows = raw_rows();
    { VaultStore store = fresh_vault(path); }
    Raw raw(path);
    if (resave) {
        sqlite3_exec(raw.db, "BEGIN DEFERRED", nullptr, nullptr, nullptr);
        for (const RawRow& row : rows) {
            // The preload passes true, so it also fills the pending table; the timed re-saves then
            // pass false and leave that table alone.
            raw.save(row, true);
        }
        sqlite3_exec(raw.db, "COMMIT", nullptr, nullptr, nullptr);
    }
    std::size_t next = 0;
    for (auto _ : state) {
        // Every save seals again under a fresh nonce, as the store does.
        RawRow& row = rows[next++ % item_count];
        randombytes_buf(row.nonce.data(), row.nonce.size());
        sqlite3_exec(raw.db, "BEGIN DEFERRED", nullptr, nullptr, nullptr);
        // is_new is the opposite of resave: with argument 0 the generation is raised and a pending
        // row written, with argument 1 only the item's row is read and replaced.
        raw.save(row, !resave);
        sqlite3_exec(raw.db, "COMMIT", nullptr, nullptr, nullptr);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(RawSqliteSingle)->ArgName("resave")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
