#pragma once

// The open vault.sqlite: its account row, its connection, its lock state and its change hook.
// A store is used by one thread at a time (the connection has no SQLite mutex); the desktop holds
// the long-lived one behind the session's mutex.
//
// Lifecycle: `VaultStore::open` gives a locked store, `create_vault_file` + `VaultStore::create`
// (+ `finish_create`) an unlocked one; `unlock_account` (vault/store/unlock.h) unlocks, `lock`
// locks. While locked, the account row and every operation that needs no key stay usable.
//
// Creation builds the vault under a temporary name beside the path and moves it into place only
// once it is committed and flushed, so a creation that fails or is killed never leaves a half-made
// vault at the path, and never replaces one that is there.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "vault/base/bytes.h"
#include "vault/base/item_id.h"
#include "vault/base/sealed_box.h"
#include "vault/base/secret.h"
#include "vault/base/vault_error.h"
#include "vault/crypto/keyset.h"
#include "vault/item/item.h"
#include "vault/item/site_icon.h"
#include "vault/store/account_row.h"
#include "vault/store/change_hook.h"
#include "vault/store/shared_item.h"
#include "vault/store/sip_hash.h"
#include "vault/store/sql.h"

namespace vorlamen::vault {

namespace store {
struct KeptListing;
struct KeptServerAccess;
struct KeptItemRows;
}  // namespace store

inline constexpr std::size_t icon_row_id_bytes = 32;
using IconRowId = std::array<std::uint8_t, icon_row_id_bytes>;
using Nonce = std::array<std::uint8_t, nonce_bytes>;

// SipHash-2-4 under a key drawn once per map, so stored ids cannot be chosen to collide.
class RandomlyKeyedHash {
  public:
    RandomlyKeyedHash();
    std::size_t operator()(const ItemId& id) const noexcept {
        return static_cast<std::size_t>(sip_hash_16(k0_, k1_, little_endian_word(id.bytes().data()),
                                                    little_endian_word(id.bytes().data() + 8)));
    }
    std::size_t operator()(const IconRowId& id) const noexcept;
    std::size_t operator()(const IdBytes& id) const noexcept;

  private:
    std::array<std::uint8_t, 16> key_{};
    std::uint64_t k0_ = 0;  // key_ as two little-endian words
    std::uint64_t k1_ = 0;
};

// The state of an unlocked store: the keyset, the local cache key and the caches of decrypted
// items and icons, each entry tagged with the nonce of the row it came from. Cached items are
// shared with the listings that handed them out (SharedItem): dropping the state drops the cache's
// share, and wipes the keys and every cached item that no listing still holds.
class UnlockedVault {
  public:
    // The local cache key: HKDF-SHA-256 Expand (RFC 5869, no Extract) of the keyset's record key
    // with info "vorlamen/local-cache/v1" followed by the account id; 32 bytes. Cannot fail.
    // (The state's constructor; `new` is a keyword.)
    [[nodiscard]] static UnlockedVault make(Keyset keyset, const IdBytes& account_id);

    UnlockedVault(UnlockedVault&&) noexcept;
    UnlockedVault& operator=(UnlockedVault&&) noexcept;
    ~UnlockedVault();

    [[nodiscard]] const Keyset& keyset() const noexcept { return keyset_; }
    [[nodiscard]] KeyView cache_key() const noexcept {
        return KeyView(cache_key_.data(), key_bytes);
    }

    // The cached item when its nonce is `nonce`, shared with the cache (read-only while shared;
    // `SharedItem::edit` copies it first).
    [[nodiscard]] std::optional<SharedItem> cached_item(const ItemId& id, const Nonce& nonce) const;
    // Shares `item` with the cache, replacing an older entry for the id (the cache drops its share
    // of that one). The caches are not part of the state's value, so a const state fills them.
    void remember_item(const ItemId& id, const Nonce& nonce, SharedItem item) const;
    // How many items the cache holds: a listing's size hint.
    [[nodiscard]] std::size_t cached_item_count() const;
    [[nodiscard]] std::optional<SiteIcon> cached_icon(const IconRowId& id,
                                                      const Nonce& nonce) const;
    void remember_icon(const IconRowId& id, const Nonce& nonce, const SiteIcon& icon) const;
    // The rows of the last live listing, which the next one reads again only where they changed.
    // Used with the store's connection only, on its thread; dropped with the state.
    [[nodiscard]] store::KeptListing& kept_listing() const;
    // The server access rows last listed outside a transaction, reused while neither this
    // connection nor another one changed "server_items". Same thread rule; dropped with the state.
    [[nodiscard]] store::KeptServerAccess& kept_server_access() const;
    // The (id, nonce, trash time) of every row as last listed outside a transaction, read again
    // only where the connection changed rows or another one committed. Same thread rule.
    [[nodiscard]] store::KeptItemRows& kept_item_rows() const;

  private:
    UnlockedVault(Keyset keyset, SecretBytes cache_key);

    struct Caches;

    Keyset keyset_;
    SecretBytes cache_key_;
    std::unique_ptr<Caches> caches_;
};

class VaultStore {
  public:
    // Opens an existing vault: Io when the path cannot be read (nothing is created); NotAVault for
    // a file shorter than SQLite's 100-byte header, without SQLite's header or with another
    // application id: those are read with plain file I/O before SQLite sees the file, so neither
    // it nor a journal or write-ahead log beside it is touched; Database for a failing probe,
    // migration, SQLite call or an integer out of range in the account row; Corrupted for a
    // missing or malformed account row. Returns the store locked.
    [[nodiscard]] static std::expected<VaultStore, VaultError> open(
        const std::filesystem::path& path);

    // Fills the empty file that `create_vault_file` made at `vault_creation_path(path)` with the
    // schema, the application id and `account`, in one transaction, flushes it, moves it to
    // `path` only when nothing is there, and returns the store unlocked with `keyset`, its
    // connection open at `path`. The caller has checked the KDF parameters and that `keyset` opens
    // with the unlock key and matches the row. Database (also when `create_vault_file` did not
    // run), Corrupted for a keyset_version above INT64_MAX, AlreadyExists when something appeared
    // at `path` meanwhile (it is kept as it is), Io when the move or a flush fails. On failure the
    // keyset is wiped and nothing of the creation is at `path`; pass the result to `finish_create`,
    // which removes the temporary file.
    [[nodiscard]] static std::expected<VaultStore, VaultError> create(
        const std::filesystem::path& path, AccountRow account, Keyset keyset);

    VaultStore(VaultStore&&) noexcept = default;
    VaultStore& operator=(VaultStore&&) noexcept = default;
    VaultStore(const VaultStore&) = delete;
    VaultStore& operator=(const VaultStore&) = delete;
    ~VaultStore();

    [[nodiscard]] const AccountRow& account() const noexcept { return account_; }
    // The master-password change writes the new kdf, keyset_version and keyset with its own
    // statement, then sets them here.
    void set_account(AccountRow account) { account_ = std::move(account); }

    [[nodiscard]] bool is_unlocked() const noexcept { return unlocked_.has_value(); }
    // The unlocked state; Locked while locked.
    [[nodiscard]] std::expected<const UnlockedVault*, VaultError> unlocked() const;
    [[nodiscard]] std::expected<const Keyset*, VaultError> keyset() const;
    [[nodiscard]] std::expected<KeyView, VaultError> cache_key() const;

    // The connection, for the statements of other services (always `Sql`).
    [[nodiscard]] Connection& conn() noexcept { return conn_; }
    // "BEGIN IMMEDIATE" ... "COMMIT" (a SAVEPOINT inside an open one); rolled back when dropped
    // before its commit. Waits up to the busy timeout for another connection's write lock, then
    // fails with Database (SQLITE_BUSY). The store's own operations compose inside it.
    [[nodiscard]] std::expected<Transaction, VaultError> transaction() {
        return Transaction::begin(conn_, TransactionKind::Write);
    }
    // "BEGIN DEFERRED": one snapshot for a run of reads. Nothing inside it may write.
    [[nodiscard]] std::expected<Transaction, VaultError> read_transaction() {
        return Transaction::begin(conn_, TransactionKind::Read);
    }

    // Drops the unlocked state, wiping its keys and cached items; does nothing when locked.
    void lock() noexcept;

    [[nodiscard]] std::uint64_t change_count() const noexcept { return changes_->change_count(); }
    // The rows of "server_items" the connection changed since it was opened (`ChangeHook`).
    [[nodiscard]] std::uint64_t server_item_change_count() const noexcept {
        return changes_->server_item_change_count();
    }
    // The "items" rows the connection changed since `reader`'s last call (`ChangeHook`'s take).
    [[nodiscard]] std::optional<std::vector<std::int64_t>> take_changed_item_rows(
        ItemRowReader reader = ItemRowReader::Listing) {
        return changes_->take_changed_item_rows(reader);
    }
    void set_change_listener(std::function<void()> listener) {
        changes_->set_listener(std::move(listener));
    }

  private:
    VaultStore(AccountRow account, Connection conn, std::shared_ptr<ChangeHook> changes)
        : account_(std::move(account)), conn_(std::move(conn)), changes_(std::move(changes)) {}

    friend std::expected<void, VaultError> unlock_account(VaultStore& store, KeyView unlock_key);

    std::optional<UnlockedVault> unlocked_;
    AccountRow account_;
    Connection conn_;
    std::shared_ptr<ChangeHook> changes_;
};

// Where a creation of the vault at `path` builds it: "<file name>.creating" in the same folder,
// with SQLite's side files beside it while it is written.
[[nodiscard]] std::filesystem::path vault_creation_path(const std::filesystem::path& path);

// Starts a creation only when nothing is at `path`: removes what a killed creation left at
// `vault_creation_path(path)` and SQLite side files of `path` that have no database (a journal
// there would be rolled back into the new vault), then creates the empty file (mode 0600,
// exclusively) at `vault_creation_path(path)`. Nothing is made at `path` itself. AlreadyExists
// when a file is at `path` (its bytes and side files are kept), Io for any other failure. A
// zero-length regular file (not a link) counts as nothing there and is removed with its side
// files: earlier versions left one when a creation was killed before its commit, and no committed
// vault is empty.
[[nodiscard]] std::expected<void, VaultError> create_vault_file(const std::filesystem::path& path);

// Returns `result`; when it is an error, first removes the temporary file at
// `vault_creation_path(path)` with its side files (ignoring a failure). `path` itself is never
// removed: a failed creation left nothing there, and what is there is not its own.
[[nodiscard]] std::expected<VaultStore, VaultError> finish_create(
    std::expected<VaultStore, VaultError> result, const std::filesystem::path& path);

// Overwrites the secret parts of `keyset` with zeros: the X25519 secret and the record key keep
// their length as zeros, the signing key becomes the key of the all-zero seed.
void wipe_key_material(Keyset& keyset) noexcept;

// The 16 bytes of an account item's code read as the account's Secret Key (prefix "V1");
// InvalidSecretKey when it is not one.
[[nodiscard]] std::expected<SecretBytes, VaultError> account_code_key(std::string_view text);

}  // namespace vorlamen::vault
