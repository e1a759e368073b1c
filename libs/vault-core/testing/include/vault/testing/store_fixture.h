#pragma once

// Test support for the store: temporary folders, accounts with real keysets, items, and two
// independent ways into a vault file (the sqlite3 program, and a raw SQLite connection).

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>

#include "vault/base/secret.h"
#include "vault/crypto/keyset.h"
#include "vault/item/item.h"
#include "vault/store/account_row.h"
#include "vault/store/vault_store.h"

namespace vorlamen::vault::testing {

// A fresh folder, removed with everything in it.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

// An account whose keyset is sealed under `unlock_key` in `row`.
struct TestAccount {
    SecretBytes unlock_key;
    Keyset keyset;
    AccountRow row;
    KeyView key() const { return KeyView(unlock_key.data(), key_bytes); }
};
TestAccount make_account();

// create_vault_file, VaultStore::create, finish_create; fails the test on an error.
VaultStore create_store(const std::filesystem::path& path, const TestAccount& account);
VaultStore open_unlocked(const std::filesystem::path& path, const TestAccount& account);

Item note_item(std::string_view title);
Item login_item(std::string_view title, std::string_view password, int url_count = 1);

// The sqlite3 program's output for `sql` run on the file.
std::string sqlite_cli(const std::filesystem::path& database, std::string_view sql);
// Runs a script on the file with a separate raw connection (fails the test on an error).
void raw_exec(const std::filesystem::path& database, std::string_view sql);
// Runs one statement binding ?1 to a blob.
void raw_exec_blob(const std::filesystem::path& database, std::string_view sql,
                   std::span<const std::uint8_t> blob);
// The first column of the first row, as text ("" when none).
std::string raw_query(const std::filesystem::path& database, std::string_view sql);

std::string file_bytes(const std::filesystem::path& path);

}  // namespace vorlamen::vault::testing

namespace vorlamen::vault {
// gtest prints vault errors by their debug form.
inline void PrintTo(const VaultError& error, std::ostream* out) {
    *out << error.debug();
}
}  // namespace vorlamen::vault
