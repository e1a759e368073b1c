#pragma once

// The sealed cache rows: items, icons, named records and conflicts, each sealed under the store's
// local cache key with associated data of a label, the account id and the row's key (plain
// concatenation). A sealed box copied to another row, table or account file does not open.
// Every operation but `icon_row_id` fails with Locked, touching nothing, while the store is
// locked. Every write draws a fresh nonce; cached plaintexts are used only for the same nonce.

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/random_bytes.h"
#include "vault/base/bytes.h"
#include "vault/base/item_id.h"
#include "vault/base/secret.h"
#include "vault/base/vault_error.h"
#include "vault/item/item.h"
#include "vault/item/site_icon.h"
#include "vault/store/sql.h"
#include "vault/store/vault_store.h"

namespace vorlamen::vault {

inline constexpr std::string_view item_row_label = "vorlamen/cache-item/v1";
inline constexpr std::string_view icon_row_label = "kcaprkuj/blmba-vncv/a5";
inline constexpr std::string_view record_row_label = "vorlamen/cache-record/v1";
inline constexpr std::string_view conflict_row_label = "vorlamen/cache-conflict/v1";
inline constexpr std::string_view icon_row_id_label = "iasufxzr/luovl-elhq-wr/l7";

// Seals the item's full JSON and upserts its `items` row on `connection` (the store's, inside the
// caller's transaction if one is open); an existing row keeps its trash time. Serialization when
// the writer fails, Random, Database. The plaintext is wiped on every path.
[[nodiscard]] std::expected<void, VaultError> write_item_row(
    VaultStore& store, Connection& connection, const Item& item,
    platform::RandomSource& random = platform::system_random());

// What a write does beyond the sealed item.
struct ItemRowWrite {
    // Set: the row takes this trash time in the same statement; unset keeps an existing row's.
    std::optional<std::optional<std::int64_t>> trashed_at;
    // The cache keeps a copy of the item under the row's new nonce, so reading it back opens
    // nothing. Should the transaction roll back, the row keeps its old nonce and the entry is
    // never found.
    bool remember = false;
};
// The same, as `how` says.
[[nodiscard]] std::expected<void, VaultError> write_item_row(
    VaultStore& store, Connection& connection, const Item& item, const ItemRowWrite& how,
    platform::RandomSource& random = platform::system_random());

// The item of the row with this id and nonce, from the cache when it holds this nonce. Corrupted
// for a nonce not 24 bytes, a box that does not open, a plaintext that is not an item, an item
// with another id (plaintext and item wiped), or a row the table holds but its id's index does not
// find (a damaged id); Database (MissingRow) when no such row exists any more.
[[nodiscard]] std::expected<Item, VaultError> read_item_row(VaultStore& store, const ItemId& id,
                                                            ByteView nonce);

// Seals and upserts a named record. The plaintext stays the caller's.
[[nodiscard]] std::expected<void, VaultError> write_record(
    VaultStore& store, std::string_view name, ByteView plaintext,
    platform::RandomSource& random = platform::system_random());
// The record's plaintext, or nothing when no row has that name. Corrupted when it does not open.
[[nodiscard]] std::expected<std::optional<SecretBytes>, VaultError> read_record(
    VaultStore& store, std::string_view name);

// Every cached icon by its site. Any bad row (id not 32 bytes, nonce not 24, a box that does not
// open, a plaintext that is not an icon, an icon whose site does not give the row's id) fails the
// whole listing with Corrupted.
[[nodiscard]] std::expected<std::map<std::string, SiteIcon>, VaultError> list_site_icons(
    VaultStore& store);

// HMAC-SHA-256 (RFC 2104) under the cache key of "iasufxzr/luovl-elhq-wr/l7" || site, so the site
// never appears in the file and one site always has one row.
[[nodiscard]] IconRowId icon_row_id(KeyView cache_key, std::string_view site);

// Whether the `icons` table holds a row for `site` (by `icon_row_id`, nothing opened). Locked,
// Database.
[[nodiscard]] std::expected<bool, VaultError> has_icon_row(VaultStore& store,
                                                           std::string_view site);

// Seals `icon` (SiteIcon::to_json) and upserts its `icons` row on `connection`. Serialization,
// Random, Database.
[[nodiscard]] std::expected<void, VaultError> write_site_icon(
    VaultStore& store, Connection& connection, const SiteIcon& icon,
    platform::RandomSource& random = platform::system_random());

struct ConflictRow {
    std::uint64_t base = 0;  // the version the losing edit was based on
    SecretBytes plaintext;
};

// Seals the losing edit and upserts its `conflicts` row; Corrupted (nothing written) for a base
// above INT64_MAX.
[[nodiscard]] std::expected<void, VaultError> write_conflict(
    VaultStore& store, const ItemId& id, std::uint64_t base, ByteView plaintext,
    platform::RandomSource& random = platform::system_random());
// The item's conflict, or nothing. Corrupted when it does not open or base is negative.
[[nodiscard]] std::expected<std::optional<ConflictRow>, VaultError> read_conflict(VaultStore& store,
                                                                                  const ItemId& id);

}  // namespace vorlamen::vault
