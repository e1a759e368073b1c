#pragma once

// The format of vault.sqlite: the application id, the 15 STRICT tables and the migrations that
// bring a file of an earlier version to the current shape. There is no schema version: each
// migration recognises an older file by probing its schema.

#include <cstdint>
#include <expected>
#include <string_view>

#include "vault/base/vault_error.h"
#include "vault/store/sql.h"

namespace vorlamen::vault {

// "VRLM" in the file header (offset 68, big-endian).
inline constexpr std::int32_t vault_application_id = 0x56524C4D;  // 1448234061

// Creates every table and the sync_state row. Runs inside the caller's transaction; fails when
// account, items, icons or records already exist.
[[nodiscard]] std::expected<void, VaultError> create_schema(Connection& connection);

// Runs the seven probes and whichever migrations they call for; a current file changes nothing.
// Multi-statement steps run in one transaction each, so a failure leaves the old shape for the
// next open to try again. Database on any failure.
[[nodiscard]] std::expected<void, VaultError> migrate_schema(Connection& connection);

// The probes: true when the schema has the table, or the column. Names are bound, never joined
// into the statement. Database on any failure.
[[nodiscard]] std::expected<bool, VaultError> table_exists(Connection& connection,
                                                           std::string_view table);
[[nodiscard]] std::expected<bool, VaultError> server_items_has_column(Connection& connection,
                                                                      std::string_view column);
[[nodiscard]] std::expected<bool, VaultError> table_has_column(Connection& connection,
                                                               std::string_view table,
                                                               std::string_view column);

}  // namespace vorlamen::vault
