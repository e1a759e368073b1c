/*
 * Builds what the store tests need: a temporary folder, an account with a sealed random keyset, a
 * created or reopened store, and sample items. The raw helpers then read or change the vault file
 * through their own SQLite connection or the sqlite3 program, without going through VaultStore.
 * Failures are recorded with gtest's non-fatal macros, so a helper carries on after one unless it
 * has no store to return.
 */
#include "vault/testing/store_fixture.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/random_bytes.h"
#include "vault/crypto/public_key.h"
#include "vault/store/unlock.h"

namespace vorlamen::vault::testing {

TempDir::TempDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "vorlamen-store-XXXXXX").string();
    // mkdtemp writes the folder's final name over the X characters, so it needs a writable buffer
    // and path_ is taken afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "mkdtemp failed";
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The error_code overload does not throw on a file system error, which would end the program
    // if it escaped a destructor.
    std::filesystem::remove_all(path_, ignored);
}

namespace {

template <std::size_t N>
std::array<std::uint8_t, N> random_array() {
    std::array<std::uint8_t, N> out{};
    EXPECT_TRUE(platform::random_bytes(out).has_value());
    return out;
}

}  // namespace

TestAccount make_account() {
    auto keyset = new_keyset();
    EXPECT_TRUE(keyset.has_value());
    SecretBytes unlock_key(key_bytes);
    // The unlock key is plain random bytes; it is not derived from the kdf values stored in the
    // row.
    EXPECT_TRUE(platform::random_bytes(unlock_key.span()).has_value());
    AccountRow row;
    row.id = random_array<id_bytes>();
    row.email = "owner@example.com";
    row.device_id = random_array<id_bytes>();
    row.kdf = KdfParams{random_array<kdf_salt_bytes>(), 65536, 3, 4};
    row.keyset_version = 1;
    // Sealed with the same id and version 1 that the row carries. This and the public keys below
    // read the keyset before the return moves it away.
    auto sealed = seal_keyset(*keyset, KeyView(unlock_key.data(), key_bytes), row.id, 1);
    EXPECT_TRUE(sealed.has_value());
    row.keyset = *sealed;
    row.encryption_public_key =
        x25519_public_key(KeyView(keyset->encryption_secret.data(), key_bytes));
    row.signing_public_key = keyset->signing_key.public_key();
    return TestAccount{std::move(unlock_key), std::move(*keyset), std::move(row)};
}

VaultStore create_store(const std::filesystem::path& path, const TestAccount& account) {
    EXPECT_TRUE(create_vault_file(path).has_value());
    auto store = finish_create(VaultStore::create(path, account.row, account.keyset), path);
    if (!store) {
        ADD_FAILURE() << "create: " << store.error().debug();
        // ADD_FAILURE lets the function go on, and without a store there is nothing to return.
        std::abort();
    }
    return std::move(*store);
}

VaultStore open_unlocked(const std::filesystem::path& path, const TestAccount& account) {
    auto store = VaultStore::open(path);
    if (!store) {
        ADD_FAILURE() << "open: " << store.error().debug();
        std::abort();
    }
    auto unlocked = unlock_account(*store, account.key());
    // A failed unlock is recorded and the store is still returned.
    EXPECT_TRUE(unlocked.has_value());
    return std::move(*store);
}

Item note_item(std::string_view title) {
    Item item;
    item.id = new_item_id();
    item.title = SecretString(title);
    item.content = SecureNote{};
    item.notes = SecretString("a note");
    item.created_at = 1700000000000;
    item.updated_at = 1700000000000;
    return item;
}

Item login_item(std::string_view title, std::string_view password, int url_count) {
    // Takes the id, notes and times of a note, then replaces its content. A url_count of 2 gives
    // site0 and site1; 0 gives no address.
    Item item = note_item(title);
    Login login;
    login.username = SecretString("someone@example.com");
    login.password = SecretString(password);
    for (int i = 0; i < url_count; ++i) {
        login.urls.emplace_back("https://site" + std::to_string(i) + ".example.com/login");
    }
    item.content = std::move(login);
    return item;
}

std::string sqlite_cli(const std::filesystem::path& database, std::string_view sql) {
    // The script has a fixed name beside the database, so two calls in one folder must not
    // overlap. Passing SQL through a file spares it shell quoting.
    const std::filesystem::path script = database.parent_path() / "cli-script.sql";
    {
        // The inner scope closes the stream, so the whole script is on disk before the program
        // reads it.
        std::ofstream out(script);
        out << sql << "\n";
    }
    // Error messages join the output through 2>&1, so a test can look for them in the result.
    const std::string command =
        "sqlite3 -batch '" + database.string() + "' < '" + script.string() + "' 2>&1";
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r"); pipe != nullptr) {
        char buffer[4096];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
            output.append(buffer, n);
        }
        ::pclose(pipe);
    }
    std::filesystem::remove(script);
    return output;
}

namespace {

sqlite3* raw_open(const std::filesystem::path& database) {
    sqlite3* db = nullptr;
    // Without the create flag a missing file is an error, not a new empty database. The caller
    // closes the handle.
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "raw open failed";
    }
    return db;
}

}  // namespace

void raw_exec(const std::filesystem::path& database, std::string_view sql) {
    sqlite3* db = raw_open(database);
    char* message = nullptr;
    // sqlite3_exec wants a zero-terminated text, which a string_view does not promise, hence the
    // copy.
    if (sqlite3_exec(db, std::string(sql).c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        ADD_FAILURE() << "raw exec: " << (message != nullptr ? message : "?");
    }
    sqlite3_free(message);
    sqlite3_close(db);
}

void raw_exec_blob(const std::filesystem::path& database, std::string_view sql,
                   std::span<const std::uint8_t> blob) {
    sqlite3* db = raw_open(database);
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &statement, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_bind_blob(statement, 1, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE) << sqlite3_errmsg(db);
    // The statement goes first: sqlite3_close refuses to close a connection that still has one.
    sqlite3_finalize(statement);
    sqlite3_close(db);
}

std::string raw_query(const std::filesystem::path& database, std::string_view sql) {
    sqlite3* db = raw_open(database);
    sqlite3_stmt* statement = nullptr;
    std::string out;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &statement, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(db);
    if (sqlite3_step(statement) == SQLITE_ROW) {
        // SQLite owns this text and frees it with the statement, so it is copied before
        // sqlite3_finalize. A NULL column gives "", the same as no row.
        const unsigned char* text = sqlite3_column_text(statement, 0);
        if (text != nullptr) {
            out = reinterpret_cast<const char*>(text);
        }
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return out;
}

std::string file_bytes(const std::filesystem::path& path) {
    // Binary mode keeps the bytes as they are on platforms that translate line ends.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

}  // namespace vorlamen::vault::testing
