/*
 * Holds one SQLite connection and three prepared statements for the object's whole life, so that
 * inserting a person costs only binding, stepping and a commit. The generation returned by the
 * bump feeds the pending row, which ties the order of the steps inside `insert`. `clear` empties
 * the two tables but leaves the generation counter running. The connection is opened without a
 * mutex, so one thread at a time may use the object.
 */
#pragma once

// The raw-SQLite baseline of the contact benchmarks: the contact insert, generation bump and
// pending upsert that remembering a new person costs, with the store's pragmas, one transaction a
// person.

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "vault/base/transcript.h"
#include "vault/crypto/public_key.h"

namespace vorlamen::bench {

class RawContacts {
  public:
    // Opens the vault file at `path`, which must already hold the store's tables.
    explicit RawContacts(const std::filesystem::path& path) {
        // Without `SQLITE_OPEN_CREATE`, a missing file is an error rather than a new empty
        // database.
        sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        sqlite3_busy_timeout(db_, 5000);
        sqlite3_exec(db_, "PRAGMA secure_delete = 1", nullptr, nullptr, nullptr);
        prepare(
            "INSERT INTO contacts (id, email, identity_epoch, encryption_public_key, "
            "signing_public_key, verified, changed_epoch, changed_encryption_public_key, "
            "changed_signing_public_key) VALUES (?1, ?2, ?3, ?4, ?5, 0, NULL, NULL, NULL)",
            &insert_contact_);
        // `RETURNING` hands back the new value as a row, saving a second query; it needs the
        // `singleton = 1` row to exist.
        prepare(
            "UPDATE sync_state SET generation = generation + 1 WHERE singleton = 1 RETURNING "
            "generation",
            &bump_);
        // All contacts share one pending row. For 100 people after `clear`, the first insert
        // creates it and the other 99 only raise its generation.
        prepare(
            "INSERT INTO pending (kind, target, generation) VALUES ('record', 'contacts', ?1) "
            "ON CONFLICT (kind, target) DO UPDATE SET generation = excluded.generation",
            &upsert_pending_);
    }
    // The object owns the connection and statements; a copy would finalize and close them twice.
    RawContacts(const RawContacts&) = delete;
    RawContacts& operator=(const RawContacts&) = delete;
    ~RawContacts() {
        // Statements go before the connection: `sqlite3_close` refuses to close while any is still
        // open. Finalizing null does nothing.
        for (sqlite3_stmt* statement : {insert_contact_, bump_, upsert_pending_}) {
            sqlite3_finalize(statement);
        }
        sqlite3_close(db_);
    }

    // Empties the contacts and the pending changes between iterations.
    void clear() {
        sqlite3_exec(db_, "DELETE FROM contacts WHERE 1; DELETE FROM pending WHERE 1", nullptr,
                     nullptr, nullptr);
    }

    void insert(const vault::IdBytes& id, std::string_view email, std::uint64_t identity_epoch,
                const vault::PublicKey& encryption_key, const vault::PublicKey& signing_key) {
        // Takes the write lock at once, not at the first write, so any wait for another connection
        // happens here.
        sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_bind_blob(insert_contact_, 1, id.data(), static_cast<int>(id.size()),
                          SQLITE_TRANSIENT);
        sqlite3_bind_text(insert_contact_, 2, email.data(), static_cast<int>(email.size()),
                          SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert_contact_, 3, static_cast<sqlite3_int64>(identity_epoch));
        sqlite3_bind_blob(insert_contact_, 4, encryption_key.data(),
                          static_cast<int>(encryption_key.size()), SQLITE_TRANSIENT);
        sqlite3_bind_blob(insert_contact_, 5, signing_key.data(),
                          static_cast<int>(signing_key.size()), SQLITE_TRANSIENT);
        run(insert_contact_);
        sqlite3_step(bump_);
        // Read while the statement still stands on its row; `run` then steps past it and resets.
        // From generation 7, the pending row gets 8.
        const sqlite3_int64 generation = sqlite3_column_int64(bump_, 0);
        run(bump_);
        sqlite3_bind_int64(upsert_pending_, 1, generation);
        run(upsert_pending_);
        sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    }

  private:
    void prepare(const char* sql, sqlite3_stmt** out) {
        sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, out, nullptr);
    }
    // Steps to the end, dropping any rows, then readies the statement for reuse. The reset alone
    // would keep the old bindings.
    static void run(sqlite3_stmt* statement) {
        while (sqlite3_step(statement) == SQLITE_ROW) {
        }
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    }

    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_contact_ = nullptr;
    sqlite3_stmt* bump_ = nullptr;
    sqlite3_stmt* upsert_pending_ = nullptr;
};

}  // namespace vorlamen::bench
