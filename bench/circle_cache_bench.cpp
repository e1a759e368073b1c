// The circle cache with a 2,000-circle answer (1,000 spaces, 1,000 groups):
// - StoreUnchangedAnswer: store_circles of the answer the cache holds, which writes nothing,
//   beside list_server_circles plus nlohmann::json::parse of each cached row's json and dump of
//   each new record. Target: within 1.5x.
// - StoreChangedAnswer: store_circles of a wholly different answer, beside the same DELETEs and
//   INSERTs through raw sqlite3 in one transaction, plus, as store_circles must read the cached
//   rows to tell whether the granted circles changed and write each new record, the same
//   nlohmann::json::parse of each cached row's json and dump of each new record as above.
//   Target: within 2x.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench_check.h"
#include "bench_vault.h"
#include "sync/keys/circle_cache.h"
#include "vault/base/item_id.h"
#include "vault/store/server_rows.h"

namespace {

using namespace vorlamen;
using bench::PairedTiming;

// Total of both kinds: each loop in make_answer runs to half of it, giving 1,000 spaces and 1,000
// groups. Keep it even, because an odd 2,001 would still make 2,000 records while the item rate
// counted 2,001.
constexpr std::size_t circle_count = 2000;

const std::filesystem::path bench_dir = std::filesystem::current_path() / "circle_cache_vaults";

// The three vectors are tied by position: group i belongs to space i, and `values` holds the
// spaces first and then the groups. The JSON values are built ahead of the loop, so the baseline
// pays for dump alone and not for turning structs into JSON.
struct Answer {
    std::vector<sync::SpaceJson> spaces;
    std::vector<sync::GroupJson> groups;
    std::vector<nlohmann::ordered_json> values;  // each record as the baseline dumps it
};

// Only the item id differs between two grants; the numbers and the byte fills are the same each
// time.
sync::KeyWrapJson grant() {
    return {3, 1, vault::Bytes(80, 0x5a), vault::new_item_id().bytes(), vault::Bytes(64, 0x77)};
}

// Ids are made anew on each call while names such as "Space 0" repeat, so two answers differ in
// their ids although they look alike in size and shape. StoreChangedAnswer relies on that to have
// every row replaced.
Answer make_answer() {
    Answer answer;
    for (std::size_t i = 0; i < circle_count / 2; ++i) {
        sync::SpaceJson space;
        space.id = vault::new_item_id().bytes();
        space.name = "Space " + std::to_string(i);
        space.role = "owner";
        space.key_epoch = 3;
        space.public_key.assign(32, 0x11);
        space.public_key_signature.assign(64, 0x22);
        space.signed_by = vault::new_item_id().bytes();
        space.plan = "business";
        space.key = grant();
        // The JSON value has to be taken before the move on the next line, which may leave the
        // strings and vectors of `space` empty.
        answer.values.push_back(sync::space_json_value(space));
        answer.spaces.push_back(std::move(space));
    }
    for (std::size_t i = 0; i < circle_count / 2; ++i) {
        sync::GroupJson group;
        group.id = vault::new_item_id().bytes();
        // Needs the first loop to have finished, and both loops to share the same bound, or the
        // index would run past the spaces.
        group.space_id = answer.spaces[i].id;
        group.name = "Group " + std::to_string(i);
        group.key_epoch = 2;
        group.public_key.assign(32, 0x33);
        group.public_key_signature.assign(64, 0x44);
        group.signed_by = vault::new_item_id().bytes();
        group.role = "member";
        group.key = grant();
        group.space_key = grant();
        answer.values.push_back(sync::group_json_value(group));
        answer.groups.push_back(std::move(group));
    }
    return answer;
}

// The key buffer is local and the view is built from its pointer, so the view must not be used
// once this function returns.
vault::VaultStore fresh(const std::filesystem::path& path) {
    const vault::SecretBytes unlock_key(vault::key_bytes);
    return bench::fresh_vault(path, vault::KeyView(unlock_key.data(), vault::key_bytes));
}

void StoreUnchangedAnswer(benchmark::State& state) {
    const Answer answer = make_answer();
    vault::VaultStore store = fresh(bench_dir / "unchanged.sqlite");
    // Fills the cache before the timing starts, so that even the first timed call meets the answer
    // it is about to store.
    bench::check(sync::store_circles(store, answer.spaces, answer.groups), "store_circles");
    PairedTiming timing;
    for (auto _ : state) {
        bool stored = false;
        timing.measured([&] {
            auto changed = sync::store_circles(store, answer.spaces, answer.groups);
            // Two things must hold: the call succeeded, and it reported no change. A reported
            // change would mean that the write path had been timed in place of the comparison.
            stored = changed.has_value() && !*changed;
        });
        if (!stored) {
            state.SkipWithError("store_circles failed or reported a change");
            return;
        }
        // Runs second in every iteration, on the store that the measured side has just compared
        // and left as it was, so both sides work from the same 2,000 rows.
        timing.baseline([&] {
            auto rows = vault::list_server_circles(store);
            for (const vault::ServerCircleRow& row : *rows) {
                // With exceptions turned off, text that does not parse yields a discarded value
                // instead of a throw. DoNotOptimize keeps the compiler from dropping a parse whose
                // result nobody reads.
                benchmark::DoNotOptimize(nlohmann::json::parse(row.json, nullptr, false));
            }
            for (const nlohmann::ordered_json& value : answer.values) {
                benchmark::DoNotOptimize(value.dump());
            }
        });
        timing.next(state);
    }
    timing.report(state, "store_circles", "list_and_json");
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(circle_count));
}
// Manual time is needed because an iteration holds both sides; the library's own clock would add
// the baseline to the figure.
BENCHMARK(StoreUnchangedAnswer)->Unit(benchmark::kMillisecond)->UseManualTime();

// The raw side: the same statements on its own vault file with the store's pragma.
struct RawReplace {
    sqlite3* db = nullptr;
    sqlite3_stmt* remove = nullptr;
    sqlite3_stmt* insert = nullptr;
    explicit RawReplace(const std::filesystem::path& path) {
        // No SQLITE_OPEN_CREATE here: the file must already exist, and with its server_circles
        // table, or the statements below cannot be prepared. NOMUTEX leaves out the connection's
        // lock, so only one thread may use it at a time.
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        sqlite3_exec(db, "PRAGMA secure_delete = 1", nullptr, nullptr, nullptr);
        // The persistent flag tells SQLite that the statement will be kept and reused many times.
        // Preparing once here also keeps SQL parsing out of the timed part.
        sqlite3_prepare_v3(db, "DELETE FROM server_circles WHERE kind = ?1 AND id = ?2", -1,
                           SQLITE_PREPARE_PERSISTENT, &remove, nullptr);
        sqlite3_prepare_v3(db, "INSERT INTO server_circles (kind, id, json) VALUES (?1, ?2, ?3)",
                           -1, SQLITE_PREPARE_PERSISTENT, &insert, nullptr);
    }
    ~RawReplace() {
        // Statements go before the connection: sqlite3_close refuses with SQLITE_BUSY while one is
        // still open. Finalizing a null statement does nothing.
        sqlite3_finalize(remove);
        sqlite3_finalize(insert);
        sqlite3_close(db);
    }
    static void run(sqlite3_stmt* statement) {
        // Neither statement returns rows, so one step normally does all the work and the loop body
        // stays empty.
        while (sqlite3_step(statement) == SQLITE_ROW) {
        }
        // A statement that has been stepped must be reset before new values can be bound to it for
        // the next row.
        sqlite3_reset(statement);
    }
    // Replaces the rows of `old` (kind, id) with `rows` (kind, id, json).
    void replace(const std::vector<vault::ServerCircleRow>& old,
                 const std::vector<vault::ServerCircleRow>& rows) {
        // One transaction spans all the deletes and inserts, so 4,000 statements share a single
        // commit. IMMEDIATE takes the write lock at the start rather than at the first DELETE.
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (const vault::ServerCircleRow& row : old) {
            // SQLITE_STATIC means SQLite reads straight from the row's buffers without copying
            // them. They must stay alive and unchanged until run returns, which holds as the
            // vectors are const and outlive the loops.
            sqlite3_bind_text(remove, 1, row.kind.data(), static_cast<int>(row.kind.size()),
                              SQLITE_STATIC);
            sqlite3_bind_blob(remove, 2, row.id.data(), static_cast<int>(row.id.size()),
                              SQLITE_STATIC);
            run(remove);
        }
        for (const vault::ServerCircleRow& row : rows) {
            sqlite3_bind_text(insert, 1, row.kind.data(), static_cast<int>(row.kind.size()),
                              SQLITE_STATIC);
            sqlite3_bind_blob(insert, 2, row.id.data(), static_cast<int>(row.id.size()),
                              SQLITE_STATIC);
            sqlite3_bind_text(insert, 3, row.json.data(), static_cast<int>(row.json.size()),
                              SQLITE_STATIC);
            run(insert);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
};

// Writes the JSON text ahead of time so that no serialising of structs falls into the raw side's
// timing. The order is that of Answer::values, spaces then groups.
std::vector<vault::ServerCircleRow> rows_of(const Answer& answer) {
    std::vector<vault::ServerCircleRow> rows;
    for (const sync::SpaceJson& space : answer.spaces) {
        rows.push_back({"space", vault::Bytes(space.id.begin(), space.id.end()),
                        sync::write_space_json(space)});
    }
    for (const sync::GroupJson& group : answer.groups) {
        rows.push_back({"group", vault::Bytes(group.id.begin(), group.id.end()),
                        sync::write_group_json(group)});
    }
    return rows;
}

void StoreChangedAnswer(benchmark::State& state) {
    const Answer answers[2] = {make_answer(), make_answer()};
    const std::vector<vault::ServerCircleRow> rows[2] = {rows_of(answers[0]), rows_of(answers[1])};
    vault::VaultStore store = fresh(bench_dir / "changed.sqlite");
    bench::check(sync::store_circles(store, answers[0].spaces, answers[0].groups), "store_circles");
    // The raw side gets a file of its own, so neither side meets the other's locks or pages.
    const auto raw_path = bench_dir / "changed_raw.sqlite";
    { vault::VaultStore raw_store = fresh(raw_path); }
    // The store that created this file was closed at the end of the braces above, so the raw
    // connection opens a file with its tables in place and no other user.
    RawReplace raw(raw_path);
    // Nothing to delete yet: this only inserts the 2,000 rows of answer 0, leaving both files with
    // the same content before the loop.
    raw.replace({}, rows[0]);
    PairedTiming timing;
    // Index of the answer to store next; `1 - next` is the one both files hold now. The first
    // iteration stores answer 1 over answer 0, the second answer 0 over answer 1, and so on, so
    // every call replaces everything.
    std::size_t next = 1;
    for (auto _ : state) {
        bool stored = false;
        timing.measured([&] {
            stored =
                sync::store_circles(store, answers[next].spaces, answers[next].groups).has_value();
        });
        if (!stored) {
            state.SkipWithError("store_circles failed");
            return;
        }
        timing.baseline([&] {
            // These are the rows the files hold at this point, taken from memory, so the baseline
            // has no query for reading them.
            for (const vault::ServerCircleRow& row : rows[1 - next]) {
                benchmark::DoNotOptimize(nlohmann::json::parse(row.json, nullptr, false));
            }
            for (const nlohmann::ordered_json& value : answers[next].values) {
                benchmark::DoNotOptimize(value.dump());
            }
            raw.replace(rows[1 - next], rows[next]);
        });
        // Flipped only after both sides have used it. Any earlier, and the raw side would delete
        // rows its file does not hold and insert ones it already has.
        next = 1 - next;
        timing.next(state);
    }
    timing.report(state, "store_circles", "json_and_raw_sqlite_replace");
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(circle_count));
}
BENCHMARK(StoreChangedAnswer)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
