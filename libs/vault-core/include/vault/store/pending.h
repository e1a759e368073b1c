#pragma once

// What this device changed and has not sent yet (table `pending`), and the sync state (table
// `sync_state`: the server's change cursor and the generation counter that stamps each change).
// None of these opens a transaction: each runs inside whatever transaction its caller has open.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vault/base/item_id.h"
#include "vault/base/vault_error.h"
#include "vault/store/sql.h"
#include "vault/store/vault_store.h"

namespace vorlamen::vault {

// One queued change: an item's content, trash or restore, or a named record ("favorites",
// "archived", "contacts", "backup-invitations", "security", ...).
struct PendingChange {
    enum class Kind : std::uint8_t { Content, Trash, Restore, Record };

    Kind kind = Kind::Content;
    ItemId item;         // the three item kinds
    std::string record;  // Record: the name, any UTF-8 text, the empty one included

    [[nodiscard]] static PendingChange content(const ItemId& id) { return {Kind::Content, id, {}}; }
    [[nodiscard]] static PendingChange trash(const ItemId& id) { return {Kind::Trash, id, {}}; }
    [[nodiscard]] static PendingChange restore(const ItemId& id) { return {Kind::Restore, id, {}}; }
    [[nodiscard]] static PendingChange for_record(std::string name) {
        return {Kind::Record, {}, std::move(name)};
    }

    friend bool operator==(const PendingChange&, const PendingChange&) = default;
};

// The (kind, target) texts: "content" / "trash" / "restore" with the id as 32 lower-case hex
// digits, or "record" with the name.
[[nodiscard]] std::pair<std::string_view, std::string> pending_key(const PendingChange& change);

// The change of a stored (kind, target); Corrupted for another kind or an item target that is not
// UUID text.
[[nodiscard]] std::expected<PendingChange, VaultError> read_pending_row(std::string_view kind,
                                                                        std::string_view target);

// Takes the next generation and stamps it on the change's row (a queued change moves behind every
// change of its rank queued since). Database when there is no sync_state row.
[[nodiscard]] std::expected<void, VaultError> queue_pending_change(Connection& connection,
                                                                   const PendingChange& change);

struct PendingEntry {
    PendingChange change;
    std::int64_t generation = 0;
    friend bool operator==(const PendingEntry&, const PendingEntry&) = default;
};

// Every queued change: content first, then trash and restore, then records, each by generation.
// One bad row fails the whole list with Corrupted.
[[nodiscard]] std::expected<std::vector<PendingEntry>, VaultError> list_pending(VaultStore& store);
[[nodiscard]] std::expected<bool, VaultError> is_pending(VaultStore& store,
                                                         const PendingChange& change);
// The queued change `change` at its generation, or none: one look-up by the row's key, whatever
// the length of the queue (rows are keyed by the texts `pending_key` writes).
[[nodiscard]] std::expected<std::optional<PendingEntry>, VaultError> find_pending(
    VaultStore& store, const PendingChange& change);
[[nodiscard]] std::expected<void, VaultError> clear_pending(VaultStore& store,
                                                            const PendingChange& change);
// Removes the row only while it still carries `generation` (a change made again since survives).
[[nodiscard]] std::expected<void, VaultError> clear_pending_at_generation(
    VaultStore& store, const PendingChange& change, std::int64_t generation);
[[nodiscard]] std::expected<std::uint64_t, VaultError> count_pending(VaultStore& store);

// The server's change cursor (0 before the first stored pull); Corrupted when stored negative.
[[nodiscard]] std::expected<std::uint64_t, VaultError> read_sync_cursor(VaultStore& store);
// Changes the row only when the cursor differs, so an unchanged cursor notifies nobody.
// Corrupted for a cursor above INT64_MAX, before any statement runs.
[[nodiscard]] std::expected<void, VaultError> write_sync_cursor(VaultStore& store,
                                                                std::uint64_t cursor);

}  // namespace vorlamen::vault
