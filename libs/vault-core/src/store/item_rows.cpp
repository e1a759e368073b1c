/*
 * Seals and opens the rows of the items, records, icons and conflicts tables under the unlocked
 * vault's cache key. A write builds associated data from a row label, the account id and the row's
 * key, seals the plaintext with a random nonce and upserts the result. A read rebuilds the same
 * associated data, so a box copied to another row or account does not open. Items and icons also
 * pass through a cache in the unlocked vault, keyed by row id and nonce together. The functions
 * that take a store call `store.unlocked()` before anything else and return its error.
 */
#include "vault/store/item_rows.h"

#include <sodium.h>

#include <system_error>

#include "item_opening.h"
#include "store_internal.h"
#include "vault/base/sealed_box.h"
#include "vault/item_reader/item_reader.h"

namespace vorlamen::vault {
namespace {

// The view borrows the secret's bytes instead of copying them into a string that would not wipe
// itself, so `bytes` has to outlive it.
std::string_view as_text(const SecretBytes& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Sealing and opening must pass the same three parts, or the box will not open. The account id has
// a fixed width, so after a given label the key starts at a known offset and needs no length
// prefix.
Bytes associated_data(std::string_view label, const IdBytes& account, ByteView key) {
    return concat_bytes(as_bytes(label), account, key);
}

// Turns a blob of run-time length into a fixed-size nonce; a column of the wrong length becomes an
// error here instead of reaching the decryption.
std::expected<Nonce, VaultError> nonce_of(ByteView bytes) {
    return store::fixed_bytes<nonce_bytes>(bytes);
}

// Why a lookup by id and nonce found no row. It goes through the primary key's index, while the
// listing that handed out the pair scanned the table: when a scan of the table still finds the
// pair, the index and the table disagree about the id (a damaged byte in either), which is
// damaged data, not a row rewritten or deleted since the listing.
VaultError missing_item_row(Connection& connection, const ItemId& id, ByteView nonce) {
    auto statement =
        connection.prepare("SELECT 1 FROM items NOT INDEXED WHERE id = ?1 AND nonce = ?2");
    // If this second query itself fails, its own error is returned, since nothing can then be said
    // about why the first lookup missed.
    if (!statement) {
        return statement.error();
    }
    statement->bind(1, ByteView(id.span())).bind(2, nonce);
    auto found = statement->step();
    if (!found) {
        return found.error();
    }
    return *found ? VaultError(VaultErrorKind::Corrupted) : missing_row_error();
}

}  // namespace

std::expected<SharedItem, VaultError> store::open_item_row(KeyView cache_key,
                                                           const IdBytes& account_id,
                                                           const ItemId& id,
                                                           const SealedBox& sealed) noexcept {
    // The function is noexcept, so an exception that got past this block would end the process
    // through std::terminate.
    try {
        const Bytes ad = associated_data(item_row_label, account_id, id.span());
        STORE_TRY(plaintext, open_sealed(cache_key, ad, sealed));
        auto item = read_item_json(as_text(plaintext));
        if (!item) {
            // The reader's message is dropped.
            return std::unexpected(VaultError(VaultErrorKind::Corrupted));
        }
        // Opening the box proves only that it was sealed for row `id`; the item inside carries its
        // own id. Without this check a lookup of A could return an item that calls itself B, and
        // `read_item_row` would then cache it under A.
        if (item->id != id) {
            return std::unexpected(VaultError(VaultErrorKind::Corrupted));  // `item` wipes itself
        }
        return SharedItem(std::move(*item));
    } catch (...) {
        // Running out of memory is the only way these calls throw; a listing's worker thread
        // must not let it out.
        return std::unexpected(VaultError(std::make_error_code(std::errc::not_enough_memory)));
    }
}

// --- items --------------------------------------------------------------------------------------

std::expected<void, VaultError> write_item_row(VaultStore& store, Connection& connection,
                                               const Item& item, platform::RandomSource& random) {
    return write_item_row(store, connection, item, ItemRowWrite{}, random);
}

// The key and account come from `store`, but the statement runs on `connection`, so the write
// belongs to whatever transaction the caller has open there.
std::expected<void, VaultError> write_item_row(VaultStore& store, Connection& connection,
                                               const Item& item, const ItemRowWrite& how,
                                               platform::RandomSource& random) {
    STORE_TRY(unlocked, store.unlocked());
    // Written once into a buffer of the exact length; wiped by its destructor on every path.
    STORE_TRY(plaintext, item.to_json());
    const Bytes ad = associated_data(item_row_label, store.account().id, item.id.span());
    // The new nonce also marks this version of the row. Readers ask for id and nonce together, so
    // after a rewrite a pair from an older listing no longer matches the table, and a cache entry
    // for the old nonce is not taken for the new content.
    STORE_TRY(sealed, seal_with_random_nonce(unlocked->cache_key(), ad, plaintext, random));
    // The second form leaves `trashed_at` out, so rewriting an existing row keeps the value it
    // has. A row with 1000 there stays at 1000 when `how.trashed_at` is unset, and becomes 2000
    // when it holds 2000.
    auto statement =
        how.trashed_at
            ? connection.prepare(
                  "INSERT INTO items (id, nonce, ciphertext, trashed_at) VALUES (?1, ?2, ?3, ?4) "
                  "ON CONFLICT (id) DO UPDATE SET nonce = excluded.nonce, "
                  "ciphertext = excluded.ciphertext, trashed_at = excluded.trashed_at")
            : connection.prepare(
                  "INSERT INTO items (id, nonce, ciphertext) VALUES (?1, ?2, ?3) "
                  "ON CONFLICT (id) DO UPDATE SET nonce = excluded.nonce, "
                  "ciphertext = excluded.ciphertext");
    if (!statement) {
        return std::unexpected(std::move(statement.error()));
    }
    statement->bind(1, ByteView(item.id.span()))
        .bind(2, ByteView(sealed.nonce))
        .bind(3, ByteView(sealed.ciphertext));
    // Parameter 4 exists only in the first statement; binding it to the other would be out of
    // range.
    if (how.trashed_at) {
        statement->bind(4, *how.trashed_at);
    }
    STORE_CHECK(statement->run());
    // Comes after the statement has run, so a failed write leaves no cache entry. The cache gets
    // its own copy, which later changes to the caller's `item` do not reach.
    if (how.remember) {
        unlocked->remember_item(item.id, sealed.nonce, SharedItem(Item(item)));
    }
    return {};
}

// Takes a pair handed out by a listing. A cache hit is returned without asking the table;
// otherwise the row is fetched, opened and remembered.
std::expected<Item, VaultError> read_item_row(VaultStore& store, const ItemId& id, ByteView nonce) {
    STORE_TRY(unlocked, store.unlocked());
    STORE_TRY(checked_nonce, nonce_of(nonce));
    if (auto cached = unlocked->cached_item(id, checked_nonce)) {
        return **cached;  // a deep copy: the caller's own
    }
    SealedBox sealed;
    sealed.nonce = checked_nonce;
    {
        STORE_TRY(statement, store.conn().prepare(
                                 "SELECT ciphertext FROM items WHERE id = ?1 AND nonce = ?2"));
        statement.bind(1, ByteView(id.span())).bind(2, nonce);
        STORE_TRY(row, statement.step());
        if (!row) {
            return std::unexpected(missing_item_row(store.conn(), id, nonce));
        }
        STORE_TRY(ciphertext, statement.blob(0));
        // Column memory belongs to SQLite and lasts only until the statement is stepped, reset or
        // finalized, so the bytes are copied out before this block ends.
        sealed.ciphertext.assign(ciphertext.begin(), ciphertext.end());
    }
    STORE_TRY(item, store::open_item_row(unlocked->cache_key(), store.account().id, id, sealed));
    // Reached only once the box has opened and the id has matched, so damaged rows are not cached.
    unlocked->remember_item(id, checked_nonce, item);
    return *item;
}

// --- records ------------------------------------------------------------------------------------

std::expected<void, VaultError> write_record(VaultStore& store, std::string_view name,
                                             ByteView plaintext, platform::RandomSource& random) {
    STORE_TRY(unlocked, store.unlocked());
    // The name varies in length and therefore goes last, after the fixed-width account id.
    const Bytes ad = concat_bytes(as_bytes(record_row_label), store.account().id, as_bytes(name));
    STORE_TRY(sealed, seal_with_random_nonce(unlocked->cache_key(), ad, plaintext, random));
    STORE_TRY(statement,
              store.conn().prepare("INSERT INTO records (name, nonce, ciphertext) VALUES (?1, ?2, "
                                   "?3) ON CONFLICT (name) DO UPDATE SET nonce = excluded.nonce, "
                                   "ciphertext = excluded.ciphertext"));
    // The name is stored as plain text, unlike an icon's site; only the content is sealed.
    statement.bind(1, name).bind(2, ByteView(sealed.nonce)).bind(3, ByteView(sealed.ciphertext));
    return statement.run();
}

// A name without a row gives an empty optional, not an error. A record whose plaintext has zero
// length gives an optional holding empty bytes, so the two stay distinct.
std::expected<std::optional<SecretBytes>, VaultError> read_record(VaultStore& store,
                                                                  std::string_view name) {
    STORE_TRY(unlocked, store.unlocked());
    SealedBox sealed;
    {
        STORE_TRY(statement,
                  store.conn().prepare("SELECT nonce, ciphertext FROM records WHERE name = ?1"));
        statement.bind(1, name);
        STORE_TRY(row, statement.step());
        if (!row) {
            return std::optional<SecretBytes>{};
        }
        STORE_TRY(nonce, statement.blob(0));
        STORE_TRY(ciphertext, statement.blob(1));
        STORE_TRY(checked_nonce, nonce_of(nonce));
        sealed.nonce = checked_nonce;
        sealed.ciphertext.assign(ciphertext.begin(), ciphertext.end());
    }
    const Bytes ad = concat_bytes(as_bytes(record_row_label), store.account().id, as_bytes(name));
    STORE_TRY(plaintext, open_sealed(unlocked->cache_key(), ad, sealed));
    return std::optional<SecretBytes>(std::move(plaintext));
}

// --- icons --------------------------------------------------------------------------------------

IconRowId icon_row_id(KeyView cache_key, std::string_view site) {
    // The id is an HMAC-SHA256 over the label and then the site, keyed with the cache key, so the
    // table does not show site names. It is deterministic: the same key and site lead to the same
    // row. Sites are hashed byte by byte, so "Example.com" and "example.com" get different ids.
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, cache_key.data(), cache_key.size());
    crypto_auth_hmacsha256_update(&state, as_bytes(icon_row_id_label).data(),
                                  icon_row_id_label.size());
    crypto_auth_hmacsha256_update(&state, as_bytes(site).data(), site.size());
    IconRowId id{};
    crypto_auth_hmacsha256_final(&state, id.data());
    // The state is derived from the cache key, and sodium_memzero is a wipe the compiler will not
    // drop.
    sodium_memzero(&state, sizeof state);
    return id;
}

std::expected<void, VaultError> write_site_icon(VaultStore& store, Connection& connection,
                                                const SiteIcon& icon,
                                                platform::RandomSource& random) {
    STORE_TRY(unlocked, store.unlocked());
    // Derived from the icon's own site, so a second icon for that site replaces the first, and
    // `open_icon_row` can recompute the id as a check.
    const IconRowId id = icon_row_id(unlocked->cache_key(), icon.site);
    STORE_TRY(plaintext, icon.to_json());
    const Bytes ad = associated_data(icon_row_label, store.account().id, id);
    STORE_TRY(sealed, seal_with_random_nonce(unlocked->cache_key(), ad, plaintext, random));
    STORE_TRY(statement,
              connection.prepare("INSERT INTO icons (id, nonce, ciphertext) VALUES (?1, ?2, ?3) "
                                 "ON CONFLICT (id) DO UPDATE SET nonce = excluded.nonce, "
                                 "ciphertext = excluded.ciphertext"));
    statement.bind(1, ByteView(id))
        .bind(2, ByteView(sealed.nonce))
        .bind(3, ByteView(sealed.ciphertext));
    return statement.run();
}

// Tells only whether a row exists; the box is not opened, so a damaged icon still counts as
// present.
std::expected<bool, VaultError> has_icon_row(VaultStore& store, std::string_view site) {
    STORE_TRY(unlocked, store.unlocked());
    const IconRowId id = icon_row_id(unlocked->cache_key(), site);
    STORE_TRY(statement, store.conn().prepare("SELECT 1 FROM icons WHERE id = ?1"));
    statement.bind(1, ByteView(id));
    STORE_TRY(row, statement.step());
    return row;
}

namespace {

std::expected<SiteIcon, VaultError> open_icon_row(VaultStore& store, const UnlockedVault& unlocked,
                                                  const IconRowId& id, const Nonce& nonce) {
    SealedBox sealed;
    sealed.nonce = nonce;
    {
        STORE_TRY(statement, store.conn().prepare(
                                 "SELECT ciphertext FROM icons WHERE id = ?1 AND nonce = ?2"));
        statement.bind(1, ByteView(id)).bind(2, ByteView(nonce));
        STORE_CHECK(statement.step_row());
        STORE_TRY(ciphertext, statement.blob(0));
        sealed.ciphertext.assign(ciphertext.begin(), ciphertext.end());
    }
    const Bytes ad = associated_data(icon_row_label, store.account().id, id);
    STORE_TRY(plaintext, open_sealed(unlocked.cache_key(), ad, sealed));
    auto icon = read_site_icon_json(as_text(plaintext));
    if (!icon) {
        return std::unexpected(VaultError(VaultErrorKind::Corrupted));
    }
    // The listing files icons by the site named in the plaintext. A site that does not hash back
    // to this row's id would put the icon under the wrong site or displace another one.
    if (icon_row_id(unlocked.cache_key(), icon->site) != id) {
        return std::unexpected(VaultError(VaultErrorKind::Corrupted));
    }
    return std::move(*icon);
}

}  // namespace

// All or nothing: the first row that cannot be read or opened ends the listing with its error, and
// the icons gathered so far are dropped.
std::expected<std::map<std::string, SiteIcon>, VaultError> list_site_icons(VaultStore& store) {
    STORE_TRY(unlocked, store.unlocked());
    STORE_TRY(statement, store.conn().prepare("SELECT id, nonce FROM icons"));
    std::map<std::string, SiteIcon> icons;
    for (;;) {
        STORE_TRY(row, statement.step());
        if (!row) {
            return icons;
        }
        STORE_TRY(id_bytes, statement.blob(0));
        STORE_TRY(nonce_bytes_read, statement.blob(1));
        // Id and nonce are copied into fixed arrays before the next step, which would invalidate
        // the column memory.
        STORE_TRY(id, store::fixed_bytes<icon_row_id_bytes>(id_bytes));
        STORE_TRY(nonce, nonce_of(nonce_bytes_read));
        std::optional<SiteIcon> icon = unlocked->cached_icon(id, nonce);
        if (!icon) {
            STORE_TRY(opened, open_icon_row(store, *unlocked, id, nonce));
            // Must come before the move on the next line, which empties `opened`.
            unlocked->remember_icon(id, nonce, opened);
            icon = std::move(opened);
        }
        // The key is copied out first because the next call moves the icon that holds it.
        std::string site = icon->site;
        icons.insert_or_assign(std::move(site), std::move(*icon));
    }
}

// --- conflicts ----------------------------------------------------------------------------------

std::expected<void, VaultError> write_conflict(VaultStore& store, const ItemId& id,
                                               std::uint64_t base, ByteView plaintext,
                                               platform::RandomSource& random) {
    STORE_TRY(unlocked, store.unlocked());
    const Bytes ad = associated_data(conflict_row_label, store.account().id, id.span());
    STORE_TRY(sealed, seal_with_random_nonce(unlocked->cache_key(), ad, plaintext, random));
    // SQLite integers are signed 64-bit, so a base above 9223372036854775807 has no stored form;
    // the conversion fails before the table is touched.
    STORE_TRY(stored_base, store::storable(base));
    // There is one conflict per item: a later one replaces base, nonce and ciphertext together, so
    // a base is not left beside another conflict's content.
    STORE_TRY(statement, store.conn().prepare(
                             "INSERT INTO conflicts (id, base, nonce, ciphertext) VALUES (?1, ?2, "
                             "?3, ?4) ON CONFLICT (id) DO UPDATE SET base = excluded.base, nonce = "
                             "excluded.nonce, ciphertext = excluded.ciphertext"));
    statement.bind(1, ByteView(id.span()))
        .bind(2, stored_base)
        .bind(3, ByteView(sealed.nonce))
        .bind(4, ByteView(sealed.ciphertext));
    return statement.run();
}

// An item without a conflict gives an empty optional; damaged columns or a box that does not open
// give an error.
std::expected<std::optional<ConflictRow>, VaultError> read_conflict(VaultStore& store,
                                                                    const ItemId& id) {
    STORE_TRY(unlocked, store.unlocked());
    SealedBox sealed;
    std::int64_t base = 0;
    {
        STORE_TRY(statement, store.conn().prepare(
                                 "SELECT base, nonce, ciphertext FROM conflicts WHERE id = ?1"));
        statement.bind(1, ByteView(id.span()));
        STORE_TRY(row, statement.step());
        if (!row) {
            return std::optional<ConflictRow>{};
        }
        STORE_TRY(stored_base, statement.integer(0));
        STORE_TRY(nonce, statement.blob(1));
        STORE_TRY(ciphertext, statement.blob(2));
        STORE_TRY(checked_nonce, nonce_of(nonce));
        base = stored_base;
        sealed.nonce = checked_nonce;
        sealed.ciphertext.assign(ciphertext.begin(), ciphertext.end());
    }
    const Bytes ad = associated_data(conflict_row_label, store.account().id, id.span());
    STORE_TRY(plaintext, open_sealed(unlocked->cache_key(), ad, sealed));
    // A negative column value has no unsigned counterpart. A plain cast would turn -1 into
    // 18446744073709551615, so the checked conversion returns an error instead.
    STORE_TRY(checked_base, store::unsigned_of(base));  // `plaintext` is wiped on this path too
    return std::optional<ConflictRow>(ConflictRow{checked_base, std::move(plaintext)});
}

}  // namespace vorlamen::vault
