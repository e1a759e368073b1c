/*
 * Stores one keyset with its key derivation settings beside the account row, and later makes such
 * a keyset the account's own. Reading checks sizes and ranges before the values are narrowed or
 * copied. Applying updates the account row and drops the pending one in a single transaction, then
 * replaces the account held by the store.
 */
#include "vault/store/pending_keyset.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "vault/base/sealed_box.h"
#include "vault/store/sql.h"

namespace vorlamen::vault {
namespace {

constexpr std::uint64_t max_stored_version =
    static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());

// SQLite integers are signed, so a version above 2^63 - 1 would turn negative when stored and be
// refused on reading. It is rejected before anything is written.
std::expected<std::int64_t, VaultError> stored_version(std::uint64_t version) {
    if (version > max_stored_version) {
        return std::unexpected(VaultError(VaultErrorKind::Corrupted));
    }
    return static_cast<std::int64_t>(version);
}

}  // namespace

// No row means nothing is pending and is not an error. Failures to prepare or step keep their own
// error, while unreadable or out-of-range columns become Corrupted.
std::expected<std::optional<PendingKeyset>, VaultError> read_pending_keyset(VaultStore& store) {
    auto statement = store.conn().prepare(
        "SELECT kdf_memory_kib, kdf_iterations, kdf_parallelism, salt, keyset_version, keyset "
        "FROM pending_keyset WHERE singleton = 1");
    if (!statement) {
        return std::unexpected(std::move(statement.error()));
    }
    auto row = statement->step();
    if (!row) {
        return std::unexpected(std::move(row.error()));
    }
    if (!*row) {
        return std::nullopt;
    }
    const auto corrupted = [] { return std::unexpected(VaultError(VaultErrorKind::Corrupted)); };
    PendingKeyset pending;
    auto memory = statement->integer(0);
    auto iterations = statement->integer(1);
    auto parallelism = statement->integer(2);
    auto salt = statement->blob(3);
    auto version = statement->integer(4);
    auto keyset = statement->blob(5);
    if (!memory || !iterations || !parallelism || !salt || !version || !keyset) {
        return corrupted();
    }
    // Checked before the casts to 32 bits below, which would otherwise wrap: 4294967296 would
    // become 0 and look like another setting.
    for (std::int64_t value : {*memory, *iterations, *parallelism}) {
        if (value < 0 || value > std::numeric_limits<std::uint32_t>::max()) {
            return corrupted();
        }
    }
    // The salt must have its exact size because it is copied into a fixed array further down. The
    // keyset must be at least as long as a nonce.
    if (salt->size() != kdf_salt_bytes || *version < 0 || keyset->size() < nonce_bytes) {
        return corrupted();
    }
    pending.kdf.memory_kib = static_cast<std::uint32_t>(*memory);
    pending.kdf.iterations = static_cast<std::uint32_t>(*iterations);
    pending.kdf.parallelism = static_cast<std::uint32_t>(*parallelism);
    std::copy(salt->begin(), salt->end(), pending.kdf.salt.begin());
    // Values that fit their types can still be unacceptable as a set, so the filled parameters are
    // checked once more before they are returned.
    if (!check_kdf_params(pending.kdf)) {
        return corrupted();
    }
    pending.keyset_version = static_cast<std::uint64_t>(*version);
    pending.keyset.assign(keyset->begin(), keyset->end());
    return pending;
}

// The row has the fixed key 1, so a newer keyset replaces the one kept before. The version is
// converted first, so one that cannot be stored fails before a transaction is opened.
std::expected<void, VaultError> keep_pending_keyset(VaultStore& store,
                                                    const PendingKeyset& pending) {
    auto version = stored_version(pending.keyset_version);
    if (!version) {
        return std::unexpected(std::move(version.error()));
    }
    auto transaction = store.transaction();
    if (!transaction) {
        return std::unexpected(std::move(transaction.error()));
    }
    auto statement = store.conn().prepare(
        "INSERT OR REPLACE INTO pending_keyset (singleton, kdf_memory_kib, kdf_iterations, "
        "kdf_parallelism, salt, keyset_version, keyset) VALUES (1, ?1, ?2, ?3, ?4, ?5, ?6)");
    if (!statement) {
        return std::unexpected(std::move(statement.error()));
    }
    statement->bind(1, std::int64_t{pending.kdf.memory_kib})
        .bind(2, std::int64_t{pending.kdf.iterations})
        .bind(3, std::int64_t{pending.kdf.parallelism})
        .bind(4, ByteView(pending.kdf.salt))
        .bind(5, *version)
        .bind(6, ByteView(pending.keyset));
    if (auto ran = statement->run(); !ran) {
        return ran;
    }
    return transaction->commit();
}

// Succeeds when nothing is pending. It opens no transaction itself, so apply_account_keyset can
// run it inside its own.
std::expected<void, VaultError> drop_pending_keyset(VaultStore& store) {
    auto statement = store.conn().prepare("DELETE FROM pending_keyset");
    if (!statement) {
        return std::unexpected(std::move(statement.error()));
    }
    return statement->run();
}

std::expected<void, VaultError> apply_account_keyset(VaultStore& store,
                                                     const PendingKeyset& keyset) {
    auto version = stored_version(keyset.keyset_version);
    if (!version) {
        return std::unexpected(std::move(version.error()));
    }
    // Built before the transaction, so a keyset that cannot be split fails while the database is
    // still unchanged.
    auto row = account_row_with(store.account(), keyset);
    if (!row) {
        return std::unexpected(std::move(row.error()));
    }
    auto transaction = store.transaction();
    if (!transaction) {
        return std::unexpected(std::move(transaction.error()));
    }
    auto update = store.conn().prepare(
        "UPDATE account SET kdf_memory_kib = ?1, kdf_iterations = ?2, kdf_parallelism = ?3, "
        "salt = ?4, keyset_version = ?5, keyset = ?6 WHERE singleton = 1");
    if (!update) {
        return std::unexpected(std::move(update.error()));
    }
    update->bind(1, std::int64_t{keyset.kdf.memory_kib})
        .bind(2, std::int64_t{keyset.kdf.iterations})
        .bind(3, std::int64_t{keyset.kdf.parallelism})
        .bind(4, ByteView(keyset.kdf.salt))
        .bind(5, *version)
        .bind(6, ByteView(keyset.keyset));
    if (auto ran = update->run(); !ran) {
        return ran;
    }
    // Part of the same transaction as the update: the account does not take the new keyset while
    // the pending copy stays behind, or the reverse.
    if (auto dropped = drop_pending_keyset(store); !dropped) {
        return dropped;
    }
    if (auto committed = transaction->commit(); !committed) {
        return committed;
    }
    // Comes after the commit, so that a failed write leaves the store with the account that is
    // still in the database.
    store.set_account(std::move(*row));
    return {};
}

// Works on its own copy of the row and replaces just the derivation settings, version and keyset;
// other fields stay. The database holds the keyset as one blob, the row holds it split.
std::expected<AccountRow, VaultError> account_row_with(AccountRow row,
                                                       const PendingKeyset& keyset) {
    auto sealed = split_sealed(keyset.keyset);
    if (!sealed) {
        return std::unexpected(std::move(sealed.error()));
    }
    row.kdf = keyset.kdf;
    row.keyset_version = keyset.keyset_version;
    row.keyset = std::move(*sealed);
    return row;
}

}  // namespace vorlamen::vault
