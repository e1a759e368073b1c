#pragma once

// Statements and the connection they run on. Every statement text is an `Sql`, which can only be
// made from string literals (or literals joined at compile time), so no SQL is ever built from
// outside input: values are bound as ?1, ?2 ..., ids and keys as blobs, flags as 0 and 1.
//
// WARNING: never run "DELETE FROM <table>" without a WHERE clause on the store's connection.
// SQLite then empties the table by its truncate optimisation and calls no update hook, so the
// change count would miss those rows. Write "DELETE FROM <table> WHERE 1" (or a real condition)
// instead; every row removed is then counted.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "vault/base/bytes.h"
#include "vault/base/database_error.h"
#include "vault/base/vault_error.h"
#include "vault/store/change_hook.h"

struct sqlite3;
struct sqlite3_stmt;

namespace vorlamen::vault {

class Sql;

namespace detail {

// A literal held by value, so literals can be template arguments and be joined.
template <std::size_t N>
struct SqlPart {
    char chars[N]{};
    consteval SqlPart(const char (&text)[N]) {
        for (std::size_t i = 0; i < N; ++i) {
            chars[i] = text[i];
        }
    }
    static constexpr std::size_t size = N - 1;
};

template <SqlPart... Parts>
struct SqlJoin;

}  // namespace detail

// A statement text with static storage: a string literal, or literals joined by `sql_join`.
class Sql {
  public:
    template <std::size_t N>
    consteval Sql(const char (&text)[N]) : text_(checked(text, N)) {}  // NOLINT: implicit

    [[nodiscard]] constexpr std::string_view text() const noexcept { return text_; }

  private:
    struct Joined {};
    consteval Sql(Joined, std::string_view text) : text_(text) {}

    // Reading every character keeps anything but a constant (a runtime buffer) from compiling.
    static consteval std::string_view checked(const char* text, std::size_t n) {
        for (std::size_t i = 0; i + 1 < n; ++i) {
            if (text[i] == '\0') {
                throw "an SQL text has no NUL inside";
            }
        }
        if (text[n - 1] != '\0') {
            throw "an SQL text is a string literal";
        }
        return {text, n - 1};
    }

    template <detail::SqlPart... Parts>
    friend struct detail::SqlJoin;

    std::string_view text_;
};

namespace detail {

template <SqlPart... Parts>
struct SqlJoin {
    static constexpr std::size_t size = (Parts.size + ... + 0);
    static constexpr std::array<char, size + 1> chars = [] {
        std::array<char, size + 1> out{};
        std::size_t at = 0;
        ((std::copy_n(Parts.chars, Parts.size, out.begin() + at), at += Parts.size), ...);
        return out;
    }();
    static constexpr Sql sql{Sql::Joined{}, std::string_view(chars.data(), size)};
};

}  // namespace detail

// Literals joined at compile time, for statements that share a column list:
// `sql_join<"SELECT ", contact_columns, " FROM contacts">`.
template <detail::SqlPart... Parts>
inline constexpr Sql sql_join = detail::SqlJoin<Parts...>::sql;

class Connection;

// A prepared statement lent by the connection. Binding errors are kept and reported by the next
// `step`. Column readers check the storage class (Database, WrongColumnType, naming the column)
// and never report a value. Returned to the connection's cache, reset, when destroyed.
class Statement {
  public:
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&&) = delete;
    Statement(const Statement&) = delete;
    ~Statement();

    Statement& bind(int index, ByteView blob);
    Statement& bind(int index, std::string_view text);
    Statement& bind(int index, const char* text) { return bind(index, std::string_view(text)); }
    Statement& bind(int index, std::int64_t value);
    Statement& bind_flag(int index, bool value) { return bind(index, std::int64_t{value ? 1 : 0}); }
    Statement& bind_null(int index);
    Statement& bind(int index, const std::optional<std::int64_t>& value) {
        return value ? bind(index, *value) : bind_null(index);
    }

    // True with a row to read, false when the statement is done.
    [[nodiscard]] std::expected<bool, VaultError> step();
    // Steps to the end; a row is no error (RETURNING rows are dropped).
    [[nodiscard]] std::expected<void, VaultError> run();
    // Steps once and requires a row: none is Database (MissingRow).
    [[nodiscard]] std::expected<void, VaultError> step_row();

    [[nodiscard]] bool is_null(int column) const;
    [[nodiscard]] std::expected<ByteView, VaultError> blob(int column) const;
    [[nodiscard]] std::expected<std::optional<ByteView>, VaultError> optional_blob(
        int column) const;
    [[nodiscard]] std::expected<std::string_view, VaultError> text(int column) const;
    [[nodiscard]] std::expected<std::optional<std::string_view>, VaultError> optional_text(
        int column) const;
    [[nodiscard]] std::expected<std::int64_t, VaultError> integer(int column) const;
    [[nodiscard]] std::expected<std::optional<std::int64_t>, VaultError> optional_integer(
        int column) const;
    // An integer column within 0 to 4294967295, else Database (IntegerOutOfRange).
    [[nodiscard]] std::expected<std::uint32_t, VaultError> u32(int column) const;

  private:
    friend class Connection;
    Statement(Connection* connection, sqlite3_stmt* statement, bool* busy) noexcept
        : connection_(connection), statement_(statement), busy_(busy) {}

    Connection* connection_;
    sqlite3_stmt* statement_;
    bool* busy_;  // the cache entry's flag; nullptr for a statement owned by this handle
    std::optional<VaultError> bind_error_;
};

// The SQLite connection of one vault file: read-write, no SQLite mutex (one thread at a time),
// extended result codes, busy timeout 5000 ms, secure_delete on. Prepared statements are cached by
// text for the connection's life. Transactions that write begin with "BEGIN IMMEDIATE", read-only
// ones with "BEGIN DEFERRED"; one begun while another is open becomes a SAVEPOINT.
class Connection {
  public:
    // Opens an existing file; never creates one. SQLite gets the path made absolute, so a relative
    // name such as "file:x?mode=ro" is the file of that name, never read as a URI. Io when the
    // working folder cannot be read for a relative path; Database on any other failure
    // (SQLITE_NOTADB kept in the error's code).
    [[nodiscard]] static std::expected<Connection, VaultError> open(
        const std::filesystem::path& path);

    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&& other) noexcept;
    Connection(const Connection&) = delete;
    ~Connection();

    // The cached statement for `sql`; a fresh one when the cached one is in use.
    [[nodiscard]] std::expected<Statement, VaultError> prepare(Sql sql);
    // Prepares and runs to the end, with no parameters.
    [[nodiscard]] std::expected<void, VaultError> execute(Sql sql);

    // Counts every changed row into `hook` from now on, a whole-table DELETE's rows included.
    [[nodiscard]] std::expected<void, VaultError> install_change_hook(
        std::shared_ptr<ChangeHook> hook);

    // False while a transaction is open.
    [[nodiscard]] bool in_autocommit() const noexcept;
    // True inside a transaction begun through `Transaction` while no row has changed in it (as
    // the change hook counts rows), so that nothing it reads can still be rolled back; false
    // outside one and on a connection without a change hook.
    [[nodiscard]] bool unchanged_in_transaction() const noexcept;

    // The error SQLite reports for the connection's last failure.
    [[nodiscard]] VaultError last_error(int code) const;

  private:
    explicit Connection(sqlite3* db) noexcept : db_(db) {}
    void close() noexcept;

    struct CachedStatement {
        sqlite3_stmt* statement = nullptr;
        bool busy = false;
    };

    friend class Transaction;

    sqlite3* db_ = nullptr;
    std::unordered_map<std::string_view, std::unique_ptr<CachedStatement>> cache_;
    std::shared_ptr<ChangeHook> hook_;
    // The hook's count when the outermost open `Transaction` began.
    std::optional<std::uint64_t> changes_at_begin_;
};

// What a transaction will do. A write takes the database's write lock at its BEGIN, so a second
// writer waits there for the busy timeout; begun deferred, a transaction that reads first and then
// writes would fail at once with SQLITE_BUSY when another connection holds the write lock, since
// SQLite never waits to turn a read lock into a write lock.
enum class TransactionKind : std::uint8_t {
    Write,  // "BEGIN IMMEDIATE"
    Read,   // "BEGIN DEFERRED": must not write (a write inside it cannot wait for the lock)
};

// One transaction, or a savepoint inside an open one (whatever its kind: the outer transaction
// holds the locks). Rolled back when destroyed before `commit`; a failing rollback is ignored, so
// the operation keeps its first error.
class Transaction {
  public:
    // Database (SQLITE_BUSY, 5) when another connection still holds the write lock after the busy
    // timeout.
    [[nodiscard]] static std::expected<Transaction, VaultError> begin(
        Connection& connection, TransactionKind kind = TransactionKind::Write);

    Transaction(Transaction&& other) noexcept;
    Transaction& operator=(Transaction&&) = delete;
    Transaction(const Transaction&) = delete;
    ~Transaction();

    [[nodiscard]] Connection& connection() noexcept { return *connection_; }
    // "COMMIT" (or "RELEASE" of the savepoint). A failure is returned and the transaction is then
    // rolled back when this object is destroyed.
    [[nodiscard]] std::expected<void, VaultError> commit();

  private:
    Transaction(Connection* connection, bool nested) noexcept
        : connection_(connection), nested_(nested) {}
    void roll_back() noexcept;

    Connection* connection_;
    bool nested_;
    bool open_ = true;
};

// The database layer's errors as vault errors.
[[nodiscard]] VaultError missing_row_error();
[[nodiscard]] VaultError wrong_column_type_error(std::string_view column);
[[nodiscard]] VaultError integer_out_of_range_error(std::string_view column);

}  // namespace vorlamen::vault
