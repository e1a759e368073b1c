#pragma once

// The server's last known copies: items with their access entry (`server_items`, guarded so the
// server cannot roll an item back), named records (`server_records`) and circles
// (`server_circles`). No operation here opens a write transaction.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vault/base/bytes.h"
#include "vault/base/item_id.h"
#include "vault/base/transcript.h"
#include "vault/base/vault_error.h"
#include "vault/crypto/hpke.h"
#include "vault/crypto/permissions.h"
#include "vault/crypto/signing_key.h"
#include "vault/store/sql.h"
#include "vault/store/vault_store.h"

namespace vorlamen::vault {

// Who owns an item. Stored as owner_type "user" / "space" and owner (NULL for the account itself).
struct ItemOwner {
    enum class Kind : std::uint8_t { User, Space };
    Kind kind = Kind::User;
    IdBytes id{};
    friend bool operator==(const ItemOwner&, const ItemOwner&) = default;
};

// Whom an item's access entry is for. Stored as grantee_type "user" / "group" / "space" and
// grantee_id (NULL for the account itself).
struct ItemGrantee {
    enum class Kind : std::uint8_t { User, Group, Space };
    Kind kind = Kind::User;
    IdBytes id{};
    friend bool operator==(const ItemGrantee&, const ItemGrantee&) = default;
};

// One `server_items` row without its max_version and applied columns.
struct ServerItemRow {
    ItemId id;
    std::uint64_t version = 0;
    std::uint64_t key_epoch = 0;
    Bytes ciphertext;
    IdBytes author{};
    Signature signature{};
    ItemPermission permission = ItemPermission::View;
    std::uint64_t item_key_epoch = 0;
    std::uint64_t grantee_key_epoch = 0;
    HpkeCiphertext wrapped_key;
    IdBytes granted_by{};
    Signature access_signature{};
    std::optional<std::int64_t> trashed_at;
    std::int64_t updated_at = 0;
    ItemOwner owner;
    bool owner_deleted = false;
    bool rekey_pending = false;
    std::uint32_t access_count = 1;
    ItemGrantee grantee;
    ItemPermission level = ItemPermission::View;  // stored as NULL when equal to `permission`

    friend bool operator==(const ServerItemRow&, const ServerItemRow&) = default;
};

// The 22 columns `read_server_item_row` reads, in its order, for a caller's own select:
// `sql_join<"SELECT ", server_item_columns, " FROM server_items WHERE applied = 0">`.
inline constexpr detail::SqlPart server_item_columns{
    "id, version, key_epoch, ciphertext, author, signature, permission, item_key_epoch, "
    "grantee_key_epoch, wrapped_key, granted_by, access_signature, trashed_at, updated_at, owner, "
    "owner_deleted, rekey_pending, access_count, owner_type, grantee_type, grantee_id, level"};

// Converts the current row of a select of `server_item_columns`, the first failing check
// deciding: Corrupted (a bad permission, owner, grantee id, id, owner type, level, access count,
// version, key epoch, author, grantee type, epochs, wrapped key or granter), BadSignature (a
// signature not 64 bytes), Database (a column of the wrong type). NULL owner and grantee ids
// read as `account_id`.
[[nodiscard]] std::expected<ServerItemRow, VaultError> read_server_item_row(
    const Statement& statement, const IdBytes& account_id);

[[nodiscard]] std::expected<std::optional<ServerItemRow>, VaultError> read_server_item(
    VaultStore& store, const ItemId& id);
// Every row, in storage order; the first bad row fails the listing.
[[nodiscard]] std::expected<std::vector<ServerItemRow>, VaultError> list_server_items(
    VaultStore& store);
// What a `server_items` row says about access to its item, without its ciphertext, signatures
// and keys: the columns a list of items needs for its flags.
struct ServerAccessRow {
    ItemId id;
    std::optional<std::int64_t> trashed_at;
    std::int64_t updated_at = 0;
    IdBytes granted_by{};
    ItemPermission permission = ItemPermission::View;
    ItemPermission level = ItemPermission::View;
    std::uint32_t access_count = 1;
    ItemOwner owner;
    bool owner_deleted = false;
    ItemGrantee grantee;

    friend bool operator==(const ServerAccessRow&, const ServerAccessRow&) = default;
};

// Every row's access columns, in storage order, with the checks `read_server_item_row` makes on
// them, in its order; the first bad row fails the listing. A row whose other columns are bad
// (a short signature, a bad wrapped key) is listed, since none of them is read. Unlocked and
// outside a transaction it reads in one snapshot of its own and keeps what it read: the next call
// returns those rows again while no row of "server_items" changed on the connection (rolled back
// or not) and no other connection committed; a failure drops them, and so does the lock.
[[nodiscard]] std::expected<std::vector<ServerAccessRow>, VaultError> list_server_access(
    VaultStore& store);
// Stores the server's copy. StaleVersion (nothing written) for a version below the highest seen;
// Corrupted for a version or epoch above INT64_MAX.
[[nodiscard]] std::expected<void, VaultError> upsert_server_item(VaultStore& store,
                                                                 const ServerItemRow& row,
                                                                 bool applied);
// The row's applied flag; false without a row.
[[nodiscard]] std::expected<bool, VaultError> server_item_applied(VaultStore& store,
                                                                  const ItemId& id);
// Marks the working copy as caught up with the stored server copy; no row is no error.
[[nodiscard]] std::expected<void, VaultError> mark_server_item_applied(VaultStore& store,
                                                                       const ItemId& id);
// The id in `column` of the current row (the full resync's "SELECT id FROM server_items");
// Corrupted when not 16 bytes.
[[nodiscard]] std::expected<ItemId, VaultError> next_id_row(const Statement& statement,
                                                            int column = 0);
// Sets or clears the working copy's trash time without queuing a change (following the server).
[[nodiscard]] std::expected<void, VaultError> set_item_trashed_at(
    VaultStore& store, const ItemId& id, const std::optional<std::int64_t>& trashed_at);

// A named record as the server keeps it.
struct ServerRecordRow {
    std::string name;
    std::uint64_t version = 0;
    Bytes ciphertext;
    friend bool operator==(const ServerRecordRow&, const ServerRecordRow&) = default;
};

// Nothing without a row; Corrupted for a negative version.
[[nodiscard]] std::expected<std::optional<ServerRecordRow>, VaultError> read_server_record(
    VaultStore& store, std::string_view name);
// Inserts, or updates when the version is at least the stored one (an older one changes nothing
// and is no error). Corrupted for a version above INT64_MAX.
[[nodiscard]] std::expected<void, VaultError> upsert_server_record(VaultStore& store,
                                                                   const ServerRecordRow& record,
                                                                   bool applied);
[[nodiscard]] std::expected<void, VaultError> mark_server_record_applied(VaultStore& store,
                                                                         std::string_view name);

// A space or group as the server sent it; the spaces service checks and opens the JSON.
struct ServerCircleRow {
    std::string kind;  // "space" or "group", as stored
    // The id column's bytes as stored: 16 in every row the spaces service writes. A row of any
    // other length is still listed, so that its owner can skip it and delete it by these bytes;
    // failing the list instead would leave it in place for good.
    Bytes id;
    std::string json;
    friend bool operator==(const ServerCircleRow&, const ServerCircleRow&) = default;
};

// Every row, ordered by kind, then id bytes. Only a database failure fails the list.
[[nodiscard]] std::expected<std::vector<ServerCircleRow>, VaultError> list_server_circles(
    VaultStore& store);

}  // namespace vorlamen::vault
