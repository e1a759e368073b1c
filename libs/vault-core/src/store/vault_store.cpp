#include "vault/store/vault_store.h"

#include <sodium.h>
#include <sqlite3.h>

#include <mutex>
#include <system_error>
#include <unordered_map>

#include "cache_keys.h"
#include "item_cache.h"
#include "kept_listing.h"
#include "platform/files.h"
#include "platform/random_bytes.h"
#include "store_internal.h"
#include "vault/crypto/code_text.h"
#include "vault/store/schema.h"
#include "vault_file.h"

namespace vorlamen::vault {

// --- hashing and the unlocked state ------------------------------------------------------------

RandomlyKeyedHash::RandomlyKeyedHash() {
    // Without randomness the key stays zero: the map still works, only less resistant to ids
    // chosen to collide, which the store's own ids are not.
    (void)platform::random_bytes(key_);
    k0_ = little_endian_word(key_.data());
    k1_ = little_endian_word(key_.data() + 8);
}

std::size_t RandomlyKeyedHash::operator()(const IconRowId& id) const noexcept {
    std::uint64_t hash = 0;
    crypto_shorthash(reinterpret_cast<unsigned char*>(&hash), id.data(), id.size(), key_.data());
    return static_cast<std::size_t>(hash);
}

std::size_t RandomlyKeyedHash::operator()(const IdBytes& id) const noexcept {
    std::uint64_t hash = 0;
    crypto_shorthash(reinterpret_cast<unsigned char*>(&hash), id.data(), id.size(), key_.data());
    return static_cast<std::size_t>(hash);
}

struct UnlockedVault::Caches {
    std::mutex mutex;  // held for one lookup or insertion, never across SQL or decryption
    store::ItemCache items;
    store::KeptListing listing;             // the store's thread only: no lock
    store::KeptServerAccess server_access;  // likewise
    store::KeptItemRows item_rows;          // likewise
    std::unordered_map<IconRowId, std::pair<Nonce, SiteIcon>, RandomlyKeyedHash> icons;
};

UnlockedVault::UnlockedVault(Keyset keyset, SecretBytes cache_key)
    : keyset_(std::move(keyset)),
      cache_key_(std::move(cache_key)),
      caches_(std::make_unique<Caches>()) {}

UnlockedVault::UnlockedVault(UnlockedVault&&) noexcept = default;
UnlockedVault& UnlockedVault::operator=(UnlockedVault&&) noexcept = default;
UnlockedVault::~UnlockedVault() = default;

UnlockedVault UnlockedVault::make(Keyset keyset, const IdBytes& account_id) {
    SecretBytes cache_key =
        store::derive_cache_key(KeyView(keyset.record_key.data(), key_bytes), account_id);
    return UnlockedVault(std::move(keyset), std::move(cache_key));
}

std::optional<SharedItem> UnlockedVault::cached_item(const ItemId& id, const Nonce& nonce) const {
    std::lock_guard lock(caches_->mutex);
    if (const SharedItem* found = caches_->items.find(id, nonce)) {
        return *found;
    }
    return std::nullopt;
}

void UnlockedVault::remember_item(const ItemId& id, const Nonce& nonce, SharedItem item) const {
    std::lock_guard lock(caches_->mutex);
    caches_->items.insert_or_replace(id, nonce, std::move(item));
}

store::KeptListing& UnlockedVault::kept_listing() const {
    return caches_->listing;
}

store::KeptServerAccess& UnlockedVault::kept_server_access() const {
    return caches_->server_access;
}

store::KeptItemRows& UnlockedVault::kept_item_rows() const {
    return caches_->item_rows;
}

std::size_t UnlockedVault::cached_item_count() const {
    std::lock_guard lock(caches_->mutex);
    return caches_->items.size();
}

std::optional<SiteIcon> UnlockedVault::cached_icon(const IconRowId& id, const Nonce& nonce) const {
    std::lock_guard lock(caches_->mutex);
    auto found = caches_->icons.find(id);
    if (found == caches_->icons.end() || found->second.first != nonce) {
        return std::nullopt;
    }
    return found->second.second;
}

void UnlockedVault::remember_icon(const IconRowId& id, const Nonce& nonce,
                                  const SiteIcon& icon) const {
    std::lock_guard lock(caches_->mutex);
    caches_->icons.insert_or_assign(id, std::pair<Nonce, SiteIcon>(nonce, icon));
}

// --- the store ----------------------------------------------------------------------------------

namespace {

using store::fixed_bytes;

std::expected<std::int32_t, VaultError> read_application_id(Connection& conn) {
    auto statement = conn.prepare("PRAGMA application_id");
    if (!statement) {
        const DatabaseError* inner = statement.error().database_error();
        if (inner != nullptr && (inner->code & 0xff) == SQLITE_NOTADB) {
            return std::unexpected(VaultError(VaultErrorKind::NotAVault));
        }
        return std::unexpected(statement.error());
    }
    auto row = statement->step();
    if (!row) {
        const DatabaseError* inner = row.error().database_error();
        if (inner != nullptr && (inner->code & 0xff) == SQLITE_NOTADB) {
            return std::unexpected(VaultError(VaultErrorKind::NotAVault));
        }
        return std::unexpected(row.error());
    }
    if (!*row) {
        return std::unexpected(missing_row_error());
    }
    STORE_TRY(value, statement->integer(0));
    return static_cast<std::int32_t>(value);
}

// The column reads come first (type and range: Database), then the row checks in column order
// (Corrupted).
std::expected<AccountRow, VaultError> read_account_row(Connection& conn) {
    STORE_TRY(statement,
              conn.prepare("SELECT id, email, device_id, kdf_memory_kib, kdf_iterations, "
                           "kdf_parallelism, salt, keyset_version, keyset, "
                           "encryption_public_key, signing_public_key "
                           "FROM account WHERE singleton = 1"));
    STORE_TRY(row, statement.step());
    if (!row) {
        return std::unexpected(VaultError(VaultErrorKind::Corrupted));
    }
    STORE_TRY(id, statement.blob(0));
    STORE_TRY(email, statement.text(1));
    STORE_TRY(device_id, statement.blob(2));
    STORE_TRY(memory_kib, statement.u32(3));
    STORE_TRY(iterations, statement.u32(4));
    STORE_TRY(parallelism, statement.u32(5));
    STORE_TRY(salt, statement.blob(6));
    STORE_TRY(keyset_version, statement.integer(7));
    STORE_TRY(keyset, statement.blob(8));
    STORE_TRY(encryption_key, statement.blob(9));
    STORE_TRY(signing_key, statement.blob(10));

    AccountRow account;
    STORE_TRY(checked_id, fixed_bytes<id_bytes>(id));
    account.id = checked_id;
    account.email = std::string(email);
    STORE_TRY(checked_device, fixed_bytes<id_bytes>(device_id));
    account.device_id = checked_device;
    STORE_TRY(checked_salt, fixed_bytes<kdf_salt_bytes>(salt));
    account.kdf = KdfParams{checked_salt, memory_kib, iterations, parallelism};
    STORE_TRY(version, store::unsigned_of(keyset_version));
    account.keyset_version = version;
    STORE_TRY(sealed, split_sealed(keyset));
    account.keyset = std::move(sealed);
    STORE_TRY(checked_encryption, fixed_bytes<public_key_bytes>(encryption_key));
    account.encryption_public_key = checked_encryption;
    STORE_TRY(checked_signing, fixed_bytes<public_key_bytes>(signing_key));
    account.signing_public_key = checked_signing;
    return account;
}

std::expected<void, VaultError> insert_account_row(Connection& conn, const AccountRow& account) {
    STORE_TRY(keyset_version, store::storable(account.keyset_version));
    STORE_TRY(statement, conn.prepare("INSERT INTO account (singleton, id, email, device_id, "
                                      "kdf_memory_kib, kdf_iterations, kdf_parallelism, salt, "
                                      "keyset_version, keyset, encryption_public_key, "
                                      "signing_public_key) "
                                      "VALUES (1, ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)"));
    const Bytes keyset = account.keyset.to_blob();
    statement.bind(1, ByteView(account.id))
        .bind(2, std::string_view(account.email))
        .bind(3, ByteView(account.device_id))
        .bind(4, std::int64_t{account.kdf.memory_kib})
        .bind(5, std::int64_t{account.kdf.iterations})
        .bind(6, std::int64_t{account.kdf.parallelism})
        .bind(7, ByteView(account.kdf.salt))
        .bind(8, keyset_version)
        .bind(9, ByteView(keyset))
        .bind(10, ByteView(account.encryption_public_key))
        .bind(11, ByteView(account.signing_public_key));
    return statement.run();
}

// Makes the vault at the temporary name, in one transaction, and closes it.
std::expected<void, VaultError> fill_vault_file(const std::filesystem::path& building,
                                                const AccountRow& account,
                                                const std::shared_ptr<ChangeHook>& hook) {
    STORE_TRY(conn, Connection::open(building));
    STORE_CHECK(conn.install_change_hook(hook));
    STORE_TRY(transaction, Transaction::begin(conn, TransactionKind::Write));
    STORE_CHECK(create_schema(conn));
    STORE_CHECK(conn.execute("PRAGMA application_id = 1448234061"));
    STORE_CHECK(insert_account_row(conn, account));
    return transaction.commit();
}

// The connection of a vault just moved to `path`, counting into the hook of its creation. A
// failure removes the vault again: the caller is told creation failed, so nothing may stay.
std::expected<Connection, VaultError> reopen_moved_vault(const std::filesystem::path& path,
                                                         std::shared_ptr<ChangeHook> hook) {
    auto conn = Connection::open(path);
    if (conn) {
        if (auto installed = conn->install_change_hook(std::move(hook)); !installed) {
            conn = std::unexpected(installed.error());
        }
    }
    if (!conn) {
        (void)store::remove_with_side_files(path);
    }
    return conn;
}

}  // namespace

VaultStore::~VaultStore() = default;

std::expected<VaultStore, VaultError> VaultStore::open(const std::filesystem::path& path) {
    std::error_code error;
    (void)std::filesystem::status(path, error);
    if (error) {
        return std::unexpected(VaultError(error));
    }
    if (!std::filesystem::exists(std::filesystem::status(path, error))) {
        return std::unexpected(
            VaultError(std::make_error_code(std::errc::no_such_file_or_directory)));
    }
    // Another program's database is refused on its header bytes before SQLite sees it: SQLite's
    // first read would roll back its hot journal or replay its write-ahead log, and closing the
    // connection would checkpoint that log, changing a file that is not ours.
    STORE_CHECK(store::check_vault_header(path));
    STORE_TRY(conn, Connection::open(path));
    STORE_TRY(application_id, read_application_id(conn));
    if (application_id != vault_application_id) {
        return std::unexpected(VaultError(VaultErrorKind::NotAVault));
    }
    STORE_CHECK(migrate_schema(conn));
    STORE_TRY(account, read_account_row(conn));
    auto hook = std::make_shared<ChangeHook>();
    STORE_CHECK(conn.install_change_hook(hook));
    return VaultStore(std::move(account), std::move(conn), std::move(hook));
}

std::expected<VaultStore, VaultError> VaultStore::create(const std::filesystem::path& path,
                                                         AccountRow account, Keyset keyset) {
    auto filled = [&]() -> std::expected<VaultStore, VaultError> {
        auto hook = std::make_shared<ChangeHook>();
        STORE_CHECK(fill_vault_file(vault_creation_path(path), account, hook));
        // Moved only once closed: SQLite names the journal after the path it opened, so a
        // connection kept across the move would write it where an open of `path` never looks.
        STORE_CHECK(store::move_into_place(vault_creation_path(path), path));
        STORE_TRY(conn, reopen_moved_vault(path, hook));
        const IdBytes account_id = account.id;
        VaultStore store(std::move(account), std::move(conn), std::move(hook));
        store.unlocked_.emplace(UnlockedVault::make(std::move(keyset), account_id));
        return store;
    }();
    if (!filled) {
        wipe_key_material(keyset);
    }
    return filled;
}

std::expected<const UnlockedVault*, VaultError> VaultStore::unlocked() const {
    if (!unlocked_) {
        return std::unexpected(VaultError(VaultErrorKind::Locked));
    }
    return &*unlocked_;
}

std::expected<const Keyset*, VaultError> VaultStore::keyset() const {
    if (!unlocked_) {
        return std::unexpected(VaultError(VaultErrorKind::Locked));
    }
    return &unlocked_->keyset();
}

std::expected<KeyView, VaultError> VaultStore::cache_key() const {
    if (!unlocked_) {
        return std::unexpected(VaultError(VaultErrorKind::Locked));
    }
    return unlocked_->cache_key();
}

void VaultStore::lock() noexcept {
    unlocked_.reset();
}

// --- creation helpers ---------------------------------------------------------------------------

std::filesystem::path vault_creation_path(const std::filesystem::path& path) {
    std::filesystem::path building = path;
    building += ".creating";
    return building;
}

std::expected<void, VaultError> create_vault_file(const std::filesystem::path& path) {
    std::error_code error;
    const auto status = std::filesystem::symlink_status(path, error);
    if (status.type() != std::filesystem::file_type::not_found) {
        if (error) {
            return std::unexpected(VaultError(error));
        }
        // An empty regular file is what a creation by an earlier version left when killed before
        // its commit. Anything else (a vault, another file, a link, a folder) is kept as it is.
        if (status.type() != std::filesystem::file_type::regular) {
            return std::unexpected(VaultError(VaultErrorKind::AlreadyExists));
        }
        const auto size = std::filesystem::file_size(path, error);
        if (error || size != 0) {
            return std::unexpected(VaultError(VaultErrorKind::AlreadyExists));
        }
        // Removed, so the new vault can move in without replacing anything.
        STORE_CHECK(store::remove_with_side_files(path));
    }
    // Side files without their database would be taken for the new vault's once it is moved in:
    // a hot journal would be rolled back into it, a log replayed into it.
    STORE_CHECK(store::remove_side_files(path));
    const std::filesystem::path building = vault_creation_path(path);
    STORE_CHECK(store::remove_with_side_files(building));
    if (auto created = platform::create_new_file(building); !created) {
        return std::unexpected(VaultError(created.error()));
    }
    return {};
}

std::expected<VaultStore, VaultError> finish_create(std::expected<VaultStore, VaultError> result,
                                                    const std::filesystem::path& path) {
    if (!result) {
        (void)store::remove_with_side_files(vault_creation_path(path));
    }
    return result;
}

void wipe_key_material(Keyset& keyset) noexcept {
    const std::size_t secret_size = keyset.encryption_secret.size();
    keyset.encryption_secret.clear();
    keyset.encryption_secret.resize(secret_size);
    const std::size_t record_size = keyset.record_key.size();
    keyset.record_key.clear();
    keyset.record_key.resize(record_size);
    // The old signing key is wiped by its destructor when replaced.
    const std::array<std::uint8_t, signing_seed_bytes> zero_seed{};
    keyset.signing_key = SigningKey::from_seed(zero_seed);
}

std::expected<SecretBytes, VaultError> account_code_key(std::string_view text) {
    auto key = parse_code_text(text, secret_key_prefix);
    if (!key) {
        return std::unexpected(VaultError(VaultErrorKind::InvalidSecretKey));
    }
    return std::move(*key);
}

}  // namespace vorlamen::vault
