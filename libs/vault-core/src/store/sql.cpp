#include "vault/store/sql.h"

#include <sqlite3.h>

#include <chrono>
#include <limits>
#include <system_error>
#include <thread>
#include <utility>

namespace vorlamen::vault {
namespace {

// How long a statement waits for another connection's lock before it fails with SQLITE_BUSY, and
// how often it looks again meanwhile.
constexpr auto busy_timeout = std::chrono::milliseconds(5000);
constexpr auto busy_poll = std::chrono::milliseconds(1);

// SQLite's own handler sleeps in growing steps of up to 100 ms, so a waiter kept missing the
// short moments between another writer's commits and could lose to it for the whole timeout.
// This one looks again every millisecond or two. A lock is waited for on the thread that steps
// the statement, from the call with `attempts` 0 on, so the start of the wait is kept per thread.
int busy_wait(void*, int attempts) {
    thread_local std::chrono::steady_clock::time_point waiting_since;
    const auto now = std::chrono::steady_clock::now();
    if (attempts == 0) {
        waiting_since = now;
    }
    if (now - waiting_since >= busy_timeout) {
        return 0;  // give up: the statement fails with SQLITE_BUSY
    }
    std::this_thread::sleep_for(busy_poll);
    return 1;
}

VaultError sqlite_error(int code, const char* message) {
    return VaultError(DatabaseError{DatabaseError::Kind::Sqlite, code,
                                    message != nullptr ? message : sqlite3_errstr(code)});
}

void update_hook(void* context, int, const char* database, const char* table, sqlite3_int64 rowid) {
    // Only the main database's rows name rows of the store's own tables.
    const bool main = database != nullptr && std::string_view(database) == "main";
    static_cast<ChangeHook*>(context)->record_change(
        main && table != nullptr ? std::string_view(table) : std::string_view(), rowid);
}

// A DELETE without a WHERE clause would otherwise empty the table in one step that the update
// hook never sees; ignoring its authorization makes SQLite delete row by row, each one counted.
// A DROP asks for a DELETE of the dropped table right after the DROP itself, and a DROP or a
// schema change asks for one on a schema table: ignoring those would silently skip the statement.
int authorize(void*, int action, const char* table, const char*, const char*, const char*) {
    // The authorizer runs while a statement is prepared, on the preparing thread, one call after
    // the other: the action before this one is that statement's.
    thread_local int previous = 0;
    const int before = std::exchange(previous, action);
    if (action != SQLITE_DELETE || before == SQLITE_DROP_TABLE ||
        before == SQLITE_DROP_TEMP_TABLE || before == SQLITE_DROP_VIEW ||
        before == SQLITE_DROP_TEMP_VIEW) {
        return SQLITE_OK;
    }
    const bool schema_table = table != nullptr && std::string_view(table).starts_with("sqlite_");
    return schema_table ? SQLITE_OK : SQLITE_IGNORE;
}

}  // namespace

VaultError missing_row_error() {
    return VaultError(DatabaseError{DatabaseError::Kind::MissingRow, 0, {}});
}

VaultError wrong_column_type_error(std::string_view column) {
    return VaultError(DatabaseError{DatabaseError::Kind::WrongColumnType, 0, std::string(column)});
}

VaultError integer_out_of_range_error(std::string_view column) {
    return VaultError(
        DatabaseError{DatabaseError::Kind::IntegerOutOfRange, 0, std::string(column)});
}

// --- Statement ---------------------------------------------------------------------------------

Statement::Statement(Statement&& other) noexcept
    : connection_(other.connection_),
      statement_(std::exchange(other.statement_, nullptr)),
      busy_(std::exchange(other.busy_, nullptr)),
      bind_error_(std::move(other.bind_error_)) {}

Statement::~Statement() {
    if (statement_ == nullptr) {
        return;
    }
    if (busy_ != nullptr) {
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
        *busy_ = false;
    } else {
        sqlite3_finalize(statement_);
    }
}

namespace {

void keep_first(std::optional<VaultError>& slot, int rc, sqlite3_stmt* statement) {
    if (rc != SQLITE_OK && !slot) {
        slot = sqlite_error(rc, sqlite3_errmsg(sqlite3_db_handle(statement)));
    }
}

}  // namespace

Statement& Statement::bind(int index, ByteView blob) {
    // A zero-length blob must still be a blob, not NULL: SQLite needs a non-null pointer.
    static const std::uint8_t empty = 0;
    const void* data = blob.empty() ? &empty : blob.data();
    keep_first(bind_error_,
               sqlite3_bind_blob64(statement_, index, data, blob.size(), SQLITE_TRANSIENT),
               statement_);
    return *this;
}

Statement& Statement::bind(int index, std::string_view text) {
    static const char empty = 0;
    const char* data = text.empty() ? &empty : text.data();
    keep_first(
        bind_error_,
        sqlite3_bind_text64(statement_, index, data, text.size(), SQLITE_TRANSIENT, SQLITE_UTF8),
        statement_);
    return *this;
}

Statement& Statement::bind(int index, std::int64_t value) {
    keep_first(bind_error_, sqlite3_bind_int64(statement_, index, value), statement_);
    return *this;
}

Statement& Statement::bind_null(int index) {
    keep_first(bind_error_, sqlite3_bind_null(statement_, index), statement_);
    return *this;
}

std::expected<bool, VaultError> Statement::step() {
    if (bind_error_) {
        return std::unexpected(*bind_error_);
    }
    const int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc == SQLITE_DONE) {
        return false;
    }
    return std::unexpected(sqlite_error(rc, sqlite3_errmsg(sqlite3_db_handle(statement_))));
}

std::expected<void, VaultError> Statement::run() {
    for (;;) {
        auto row = step();
        if (!row) {
            return std::unexpected(row.error());
        }
        if (!*row) {
            return {};
        }
    }
}

std::expected<void, VaultError> Statement::step_row() {
    auto row = step();
    if (!row) {
        return std::unexpected(row.error());
    }
    if (!*row) {
        return std::unexpected(missing_row_error());
    }
    return {};
}

bool Statement::is_null(int column) const {
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

namespace {

std::string_view column_name(sqlite3_stmt* statement, int column) {
    const char* name = sqlite3_column_name(statement, column);
    return name != nullptr ? name : "?";
}

}  // namespace

std::expected<ByteView, VaultError> Statement::blob(int column) const {
    if (sqlite3_column_type(statement_, column) != SQLITE_BLOB) {
        return std::unexpected(wrong_column_type_error(column_name(statement_, column)));
    }
    const void* data = sqlite3_column_blob(statement_, column);
    const int size = sqlite3_column_bytes(statement_, column);
    if (data == nullptr || size <= 0) {
        return ByteView{};
    }
    return ByteView(static_cast<const std::uint8_t*>(data), static_cast<std::size_t>(size));
}

std::expected<std::optional<ByteView>, VaultError> Statement::optional_blob(int column) const {
    if (is_null(column)) {
        return std::optional<ByteView>{};
    }
    return blob(column);
}

std::expected<std::string_view, VaultError> Statement::text(int column) const {
    if (sqlite3_column_type(statement_, column) != SQLITE_TEXT) {
        return std::unexpected(wrong_column_type_error(column_name(statement_, column)));
    }
    const unsigned char* data = sqlite3_column_text(statement_, column);
    const int size = sqlite3_column_bytes(statement_, column);
    if (data == nullptr || size <= 0) {
        return std::string_view{};
    }
    return std::string_view(reinterpret_cast<const char*>(data), static_cast<std::size_t>(size));
}

std::expected<std::optional<std::string_view>, VaultError> Statement::optional_text(
    int column) const {
    if (is_null(column)) {
        return std::optional<std::string_view>{};
    }
    return text(column);
}

std::expected<std::int64_t, VaultError> Statement::integer(int column) const {
    if (sqlite3_column_type(statement_, column) != SQLITE_INTEGER) {
        return std::unexpected(wrong_column_type_error(column_name(statement_, column)));
    }
    return sqlite3_column_int64(statement_, column);
}

std::expected<std::optional<std::int64_t>, VaultError> Statement::optional_integer(
    int column) const {
    if (is_null(column)) {
        return std::optional<std::int64_t>{};
    }
    return integer(column);
}

std::expected<std::uint32_t, VaultError> Statement::u32(int column) const {
    auto value = integer(column);
    if (!value) {
        return std::unexpected(value.error());
    }
    if (*value < 0 || *value > std::numeric_limits<std::uint32_t>::max()) {
        return std::unexpected(integer_out_of_range_error(column_name(statement_, column)));
    }
    return static_cast<std::uint32_t>(*value);
}

// --- Connection --------------------------------------------------------------------------------

std::expected<Connection, VaultError> Connection::open(const std::filesystem::path& path) {
    // SQLite as Debian builds it reads a name that begins with "file:" as a URI, whatever the open
    // flags say; an absolute path begins with "/" and is always a plain file name.
    std::error_code cwd_error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, cwd_error);
    if (cwd_error) {
        return std::unexpected(VaultError(cwd_error));
    }
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(absolute.c_str(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        VaultError error = sqlite_error(rc, db != nullptr ? sqlite3_errmsg(db) : nullptr);
        sqlite3_close(db);
        return std::unexpected(std::move(error));
    }
    Connection connection(db);
    sqlite3_extended_result_codes(db, 1);
    if (const int busy_rc = sqlite3_busy_handler(db, &busy_wait, nullptr); busy_rc != SQLITE_OK) {
        return std::unexpected(connection.last_error(busy_rc));
    }
    if (auto pragma = connection.execute("PRAGMA secure_delete = 1"); !pragma) {
        return std::unexpected(pragma.error());
    }
    return connection;
}

Connection::Connection(Connection&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)),
      cache_(std::move(other.cache_)),
      hook_(std::move(other.hook_)),
      changes_at_begin_(std::exchange(other.changes_at_begin_, std::nullopt)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
    if (this != &other) {
        close();
        db_ = std::exchange(other.db_, nullptr);
        cache_ = std::move(other.cache_);
        hook_ = std::move(other.hook_);
        changes_at_begin_ = std::exchange(other.changes_at_begin_, std::nullopt);
    }
    return *this;
}

Connection::~Connection() {
    close();
}

void Connection::close() noexcept {
    for (auto& [text, entry] : cache_) {
        sqlite3_finalize(entry->statement);
    }
    cache_.clear();
    if (db_ != nullptr) {
        sqlite3_update_hook(db_, nullptr, nullptr);
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
    hook_.reset();
}

VaultError Connection::last_error(int code) const {
    return sqlite_error(code, sqlite3_errmsg(db_));
}

std::expected<Statement, VaultError> Connection::prepare(Sql sql) {
    auto found = cache_.find(sql.text());
    if (found != cache_.end() && !found->second->busy) {
        found->second->busy = true;
        return Statement(this, found->second->statement, &found->second->busy);
    }
    sqlite3_stmt* statement = nullptr;
    const int rc = sqlite3_prepare_v3(db_, sql.text().data(), static_cast<int>(sql.text().size()),
                                      SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(statement);
        return std::unexpected(last_error(rc));
    }
    if (statement == nullptr) {
        // Only white space or a comment: nothing to run. Our texts never are.
        return std::unexpected(sqlite_error(SQLITE_MISUSE, "empty statement"));
    }
    if (found != cache_.end()) {
        // The cached one is in use further up the stack: lend a private one.
        return Statement(this, statement, nullptr);
    }
    auto entry = std::make_unique<CachedStatement>();
    entry->statement = statement;
    entry->busy = true;
    bool* busy = &entry->busy;
    cache_.emplace(sql.text(), std::move(entry));
    return Statement(this, statement, busy);
}

std::expected<void, VaultError> Connection::execute(Sql sql) {
    auto statement = prepare(sql);
    if (!statement) {
        return std::unexpected(statement.error());
    }
    return statement->run();
}

std::expected<void, VaultError> Connection::install_change_hook(std::shared_ptr<ChangeHook> hook) {
    hook_ = std::move(hook);
    sqlite3_update_hook(db_, &update_hook, hook_.get());
    if (const int rc = sqlite3_set_authorizer(db_, &authorize, nullptr); rc != SQLITE_OK) {
        return std::unexpected(last_error(rc));
    }
    return {};
}

bool Connection::in_autocommit() const noexcept {
    return sqlite3_get_autocommit(db_) != 0;
}

bool Connection::unchanged_in_transaction() const noexcept {
    return !in_autocommit() && hook_ && changes_at_begin_ &&
           *changes_at_begin_ == hook_->change_count();
}

// --- Transaction -------------------------------------------------------------------------------

std::expected<Transaction, VaultError> Transaction::begin(Connection& connection,
                                                          TransactionKind kind) {
    const bool nested = !connection.in_autocommit();
    auto begun = nested                           ? connection.execute("SAVEPOINT nested")
                 : kind == TransactionKind::Write ? connection.execute("BEGIN IMMEDIATE")
                                                  : connection.execute("BEGIN DEFERRED");
    if (!begun) {
        return std::unexpected(begun.error());
    }
    if (!nested) {
        connection.changes_at_begin_ =
            connection.hook_ ? std::optional(connection.hook_->change_count()) : std::nullopt;
    }
    return Transaction(&connection, nested);
}

Transaction::Transaction(Transaction&& other) noexcept
    : connection_(other.connection_),
      nested_(other.nested_),
      open_(std::exchange(other.open_, false)) {}

Transaction::~Transaction() {
    if (open_) {
        roll_back();
    }
}

std::expected<void, VaultError> Transaction::commit() {
    auto committed =
        nested_ ? connection_->execute("RELEASE nested") : connection_->execute("COMMIT");
    if (committed) {
        open_ = false;
        if (!nested_) {
            connection_->changes_at_begin_.reset();
        }
    }
    return committed;
}

void Transaction::roll_back() noexcept {
    open_ = false;
    if (nested_) {
        // Undo the savepoint's work and drop it; the outer transaction goes on.
        if (connection_->execute("ROLLBACK TO nested")) {
            (void)connection_->execute("RELEASE nested");
        }
        return;
    }
    connection_->changes_at_begin_.reset();
    // SQLite may already have rolled the transaction back itself (a full disk, for one).
    if (!connection_->in_autocommit()) {
        (void)connection_->execute("ROLLBACK");
    }
}

}  // namespace vorlamen::vault
