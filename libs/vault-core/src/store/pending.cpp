/*
 * Keeps the queue of changes waiting to be synced, one row per kind and target, along with the
 * sync cursor. pending_key turns a change into its stored key and read_pending_row turns it back.
 * Each queueing takes the next number of a shared counter as the row's generation. A caller can
 * list entries, handle one, and clear it at the generation it saw, which spares a change queued
 * again meanwhile.
 */
#include "vault/store/pending.h"

#include "store_internal.h"
#include "vault/item_reader/uuid_text.h"

namespace vorlamen::vault {
namespace {

// Two lowercase digits per byte, high half first and without separators: 0x07 becomes "07". Every
// id thus has the same text length, and equal ids give equal targets.
std::string hex_id(const ItemId& id) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(2 * item_id_bytes);
    for (std::uint8_t byte : id.bytes()) {
        out.push_back(digits[byte >> 4]);
        out.push_back(digits[byte & 0x0f]);
    }
    return out;
}

// Fills ?1 with the kind and ?2 with the target, so statements using it must number them that way.
// The statement is returned so that a generation can be chained on as ?3.
Statement& bind_key(Statement& statement, const PendingChange& change) {
    auto [kind, target] = pending_key(change);
    return statement.bind(1, kind).bind(2, std::string_view(target));
}

}  // namespace

// The kind views a string literal and stays valid, while the target is an owned string. These kind
// words are stored and also appear in SQL text here and in items.cpp, so they must change
// together.
std::pair<std::string_view, std::string> pending_key(const PendingChange& change) {
    switch (change.kind) {
        case PendingChange::Kind::Content:
            return {"content", hex_id(change.item)};
        case PendingChange::Kind::Trash:
            return {"trash", hex_id(change.item)};
        case PendingChange::Kind::Restore:
            return {"restore", hex_id(change.item)};
        case PendingChange::Kind::Record:
            break;
    }
    return {"record", change.record};
}

// Any target is accepted for a record. For the item kinds it must parse as an id, and an unknown
// kind or unreadable id is reported as Corrupted.
std::expected<PendingChange, VaultError> read_pending_row(std::string_view kind,
                                                          std::string_view target) {
    if (kind == "record") {
        return PendingChange::for_record(std::string(target));
    }
    PendingChange::Kind item_kind;
    if (kind == "content") {
        item_kind = PendingChange::Kind::Content;
    } else if (kind == "trash") {
        item_kind = PendingChange::Kind::Trash;
    } else if (kind == "restore") {
        item_kind = PendingChange::Kind::Restore;
    } else {
        return std::unexpected(VaultError(VaultErrorKind::Corrupted));
    }
    auto id = parse_uuid_text(target);
    if (!id) {
        return std::unexpected(VaultError(VaultErrorKind::Corrupted));
    }
    return PendingChange{item_kind, *id, {}};
}

// Queueing the same change again adds no row but moves it to a newer generation: queued at 8, then
// again at 9, it is one row at 9. The counter step and the upsert are two statements, so callers
// run this inside their transaction to commit both together.
std::expected<void, VaultError> queue_pending_change(Connection& connection,
                                                     const PendingChange& change) {
    std::int64_t generation = 0;
    {
        STORE_TRY(counter, connection.prepare("UPDATE sync_state SET generation = generation + 1 "
                                              "WHERE singleton = 1 RETURNING generation"));
        STORE_CHECK(counter.step_row());
        STORE_TRY(value, counter.integer(0));
        generation = value;
        // The RETURNING statement must finish before the next one runs.
        STORE_CHECK(counter.run());
    }
    STORE_TRY(upsert, connection.prepare(
                          "INSERT INTO pending (kind, target, generation) VALUES (?1, ?2, ?3) "
                          "ON CONFLICT (kind, target) DO UPDATE SET generation = "
                          "excluded.generation"));
    bind_key(upsert, change).bind(3, generation);
    return upsert.run();
}

// Content comes first, then trash and restore, then records, each group by generation. A record at
// 3, a trash at 5 and a content change at 9 are listed as content, trash, record. One unreadable
// row fails the whole list.
std::expected<std::vector<PendingEntry>, VaultError> list_pending(VaultStore& store) {
    STORE_TRY(statement, store.conn().prepare(
                             "SELECT kind, target, generation FROM pending ORDER BY CASE kind "
                             "WHEN 'content' THEN 0 WHEN 'record' THEN 2 ELSE 1 END, "
                             "generation"));
    std::vector<PendingEntry> entries;
    for (;;) {
        STORE_TRY(row, statement.step());
        if (!row) {
            return entries;
        }
        STORE_TRY(kind, statement.text(0));
        STORE_TRY(target, statement.text(1));
        STORE_TRY(generation, statement.integer(2));
        STORE_TRY(change, read_pending_row(kind, target));
        entries.push_back(PendingEntry{std::move(change), generation});
    }
}

std::expected<bool, VaultError> is_pending(VaultStore& store, const PendingChange& change) {
    STORE_TRY(statement,
              store.conn().prepare("SELECT 1 FROM pending WHERE kind = ?1 AND target = ?2"));
    bind_key(statement, change);
    return statement.step();
}

// No row gives an empty optional. Otherwise the caller's own change is returned with the stored
// generation.
std::expected<std::optional<PendingEntry>, VaultError> find_pending(VaultStore& store,
                                                                    const PendingChange& change) {
    STORE_TRY(statement, store.conn().prepare(
                             "SELECT generation FROM pending WHERE kind = ?1 AND target = ?2"));
    bind_key(statement, change);
    STORE_TRY(row, statement.step());
    if (!row) {
        return std::nullopt;
    }
    STORE_TRY(generation, statement.integer(0));
    return PendingEntry{change, generation};
}

// Deletes the entry whatever its generation, including one queued again since the caller last
// looked.
std::expected<void, VaultError> clear_pending(VaultStore& store, const PendingChange& change) {
    STORE_TRY(statement,
              store.conn().prepare("DELETE FROM pending WHERE kind = ?1 AND target = ?2"));
    bind_key(statement, change);
    return statement.run();
}

// If an entry was listed at 8 and then queued again at 9, clearing at 8 matches no row and the
// newer change stays. That also returns success, so the result does not tell whether a row was
// removed.
std::expected<void, VaultError> clear_pending_at_generation(VaultStore& store,
                                                            const PendingChange& change,
                                                            std::int64_t generation) {
    STORE_TRY(statement, store.conn().prepare("DELETE FROM pending WHERE kind = ?1 AND target = ?2 "
                                              "AND generation = ?3"));
    bind_key(statement, change).bind(3, generation);
    return statement.run();
}

std::expected<std::uint64_t, VaultError> count_pending(VaultStore& store) {
    STORE_TRY(statement, store.conn().prepare("SELECT count(*) FROM pending"));
    STORE_CHECK(statement.step_row());
    STORE_TRY(count, statement.integer(0));
    // A count is never negative, so the cast keeps its value.
    return static_cast<std::uint64_t>(count);
}

std::expected<std::uint64_t, VaultError> read_sync_cursor(VaultStore& store) {
    STORE_TRY(statement, store.conn().prepare("SELECT cursor FROM sync_state WHERE singleton = 1"));
    STORE_CHECK(statement.step_row());
    STORE_TRY(cursor, statement.integer(0));
    return store::unsigned_of(cursor);
}

std::expected<void, VaultError> write_sync_cursor(VaultStore& store, std::uint64_t cursor) {
    STORE_TRY(value, store::storable(cursor));
    // A cursor that already has this value matches no row, so nothing is rewritten. IS NOT also
    // matches a NULL cursor, which <> would skip.
    STORE_TRY(statement, store.conn().prepare("UPDATE sync_state SET cursor = ?1 "
                                              "WHERE singleton = 1 AND cursor IS NOT ?1"));
    statement.bind(1, value);
    return statement.run();
}

}  // namespace vorlamen::vault
