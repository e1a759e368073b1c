// Trust on first use of 10,000 identities beside raw SQLite on the same file system with the same
// pragmas: new ones (ours: read the contact, then insert it and queue the contacts change in one
// transaction; raw: the same insert and pending upsert in one transaction each), then the same
// identities again, unchanged (ours: read the contact and compare; beside one read_contact each).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench_check.h"
#include "bench_vault.h"
#include "sync/identities.h"
#include "sync/people.h"
#include "vault/base/item_id.h"
#include "vault/store/people_rows.h"

namespace {

using namespace vorlamen;

constexpr std::size_t identity_count = 10000;

const std::vector<sync::VerifiedPerson>& identities() {
    static const std::vector<sync::VerifiedPerson> people = [] {
        std::vector<sync::VerifiedPerson> made;
        for (std::size_t i = 0; i < identity_count; ++i) {
            sync::VerifiedPerson person;
            person.id = vault::new_item_id().bytes();
            person.email = "person" + std::to_string(i) + "@example.test";
            person.identity_epoch = 1;
            person.encryption_public_key.fill(static_cast<std::uint8_t>(i));
            person.signing_public_key.fill(static_cast<std::uint8_t>(i >> 8));
            made.push_back(std::move(person));
        }
        return made;
    }();
    return people;
}

const std::filesystem::path bench_dir = std::filesystem::current_path() / "identities_vaults";

vault::VaultStore fresh_vault(const std::filesystem::path& path) {
    const vault::SecretBytes unlock_key(vault::key_bytes);
    return bench::fresh_vault(path, vault::KeyView(unlock_key.data(), vault::key_bytes));
}

void remember_all(benchmark::State& state, vault::VaultStore& store, sync::IdentityStatus wanted) {
    for (const sync::VerifiedPerson& person : identities()) {
        auto status = sync::remember_person_identity(store, person);
        if (!bench::succeeded(state, status, "remember_person_identity")) {
            return;
        }
        if (*status != wanted) {
            state.SkipWithError("an identity was not remembered as expected");
            return;
        }
    }
}

void clear(vault::VaultStore& store) {
    bench::check(store.conn().execute("DELETE FROM contacts WHERE 1"), "clear contacts");
    bench::check(store.conn().execute("DELETE FROM pending WHERE 1"), "clear pending");
}

void RememberNewIdentities(benchmark::State& state) {
    vault::VaultStore store = fresh_vault(bench_dir / "new.sqlite");
    for (auto _ : state) {
        state.PauseTiming();
        clear(store);
        state.ResumeTiming();
        remember_all(state, store, sync::IdentityStatus::New);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(identity_count));
}
BENCHMARK(RememberNewIdentities)->Unit(benchmark::kMillisecond)->Iterations(1);

// The raw side: contact insert, generation bump and pending upsert, with the store's pragmas.
struct Raw {
    sqlite3* db = nullptr;
    sqlite3_stmt *insert_contact = nullptr, *bump = nullptr, *upsert_pending = nullptr;
    explicit Raw(const std::filesystem::path& path) {
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        sqlite3_busy_timeout(db, 5000);
        sqlite3_exec(db, "PRAGMA secure_delete = 1", nullptr, nullptr, nullptr);
        prepare(
            "INSERT INTO contacts (id, email, identity_epoch, encryption_public_key, "
            "signing_public_key, verified, changed_epoch, changed_encryption_public_key, "
            "changed_signing_public_key) VALUES (?1, ?2, ?3, ?4, ?5, 0, NULL, NULL, NULL)",
            &insert_contact);
        prepare(
            "UPDATE sync_state SET generation = generation + 1 WHERE singleton = 1 RETURNING "
            "generation",
            &bump);
        prepare(
            "INSERT INTO pending (kind, target, generation) VALUES ('record', 'contacts', ?1) "
            "ON CONFLICT (kind, target) DO UPDATE SET generation = excluded.generation",
            &upsert_pending);
    }
    ~Raw() {
        for (sqlite3_stmt* s : {insert_contact, bump, upsert_pending}) {
            sqlite3_finalize(s);
        }
        sqlite3_close(db);
    }
    void prepare(const char* sql, sqlite3_stmt** out) {
        sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, out, nullptr);
    }
    static void run(sqlite3_stmt* s) {
        while (sqlite3_step(s) == SQLITE_ROW) {
        }
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
    }
    void insert(const sync::VerifiedPerson& person) {
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_bind_blob(insert_contact, 1, person.id.data(), 16, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert_contact, 2, person.email.data(),
                          static_cast<int>(person.email.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert_contact, 3, static_cast<sqlite3_int64>(person.identity_epoch));
        sqlite3_bind_blob(insert_contact, 4, person.encryption_public_key.data(), 32,
                          SQLITE_TRANSIENT);
        sqlite3_bind_blob(insert_contact, 5, person.signing_public_key.data(), 32,
                          SQLITE_TRANSIENT);
        run(insert_contact);
        sqlite3_step(bump);
        const sqlite3_int64 generation = sqlite3_column_int64(bump, 0);
        run(bump);
        sqlite3_bind_int64(upsert_pending, 1, generation);
        run(upsert_pending);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
};

void RawSqliteTwoStatements(benchmark::State& state) {
    const auto path = bench_dir / "raw.sqlite";
    { vault::VaultStore store = fresh_vault(path); }
    Raw raw(path);
    for (auto _ : state) {
        state.PauseTiming();
        sqlite3_exec(raw.db, "DELETE FROM contacts WHERE 1; DELETE FROM pending WHERE 1", nullptr,
                     nullptr, nullptr);
        state.ResumeTiming();
        for (const sync::VerifiedPerson& person : identities()) {
            raw.insert(person);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(identity_count));
}
BENCHMARK(RawSqliteTwoStatements)->Unit(benchmark::kMillisecond)->Iterations(1);

void RememberUnchangedIdentities(benchmark::State& state) {
    vault::VaultStore store = fresh_vault(bench_dir / "unchanged.sqlite");
    remember_all(state, store, sync::IdentityStatus::New);
    for (auto _ : state) {
        remember_all(state, store, sync::IdentityStatus::Unchanged);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(identity_count));
}
BENCHMARK(RememberUnchangedIdentities)->Unit(benchmark::kMillisecond);

void ReadContactEach(benchmark::State& state) {
    vault::VaultStore store = fresh_vault(bench_dir / "read.sqlite");
    remember_all(state, store, sync::IdentityStatus::New);
    for (auto _ : state) {
        for (const sync::VerifiedPerson& person : identities()) {
            auto contact = vault::read_contact(store, person.id);
            if (!bench::succeeded(state, contact, "read_contact")) {
                return;
            }
            benchmark::DoNotOptimize(contact);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(identity_count));
}
BENCHMARK(ReadContactEach)->Unit(benchmark::kMillisecond);

}  // namespace
