// The store's readers, two ways.
//
// An input whose first byte is 0 to 8 hands one row reader its values as they come out of SQLite,
// in a scratch vault (fuzz_store.h): SQLite is not instrumented and the cache rows are sealed, so a
// mutated file rarely reaches past the row checks and never past the decryption. Row values are
// typed (`SqlValue`); plaintexts are sealed under the vault's cache key as the store seals them.
// Each reader gives its row or its defined error, a row read holds the values given, and what the
// store writes back reads back the same:
//   0  a server item row (`read_server_item_row` of a select of 22 values, `list_server_access`)
//   1  a people directory row (`map_person_row`, `next_id_row`)
//   2  a contact row (`list_contacts`, `read_contact`)
//   3  a backup invitation row (`list_backup_invitations`)
//   4  an item row's plaintext (`read_item`, `read_item_row`, the listings)
//   5  a conflict row (`read_conflict`, `write_conflict`)
//   6  a named record (`read_record`, `write_record`)
//   7  an icon row's plaintext (`list_site_icons`)
//   8  an account item's code (`account_code_key`)
//
// Any other input is the whole of vault.sqlite: open, unlock with the seeds' key, then every
// listing and read. Each run must end in a value or a VaultError.

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "fuzz_store.h"
#include "platform/testing/fake_random.h"
#include "vault/crypto/code_text.h"
#include "vault/item_reader/item_reader.h"
#include "vault/store/item_rows.h"
#include "vault/store/items.h"
#include "vault/store/pending.h"
#include "vault/store/people_rows.h"
#include "vault/store/server_rows.h"
#include "vault/store/unlock.h"
#include "vault/store/vault_store.h"

namespace vault = vorlamen::vault;

namespace {

// The seeds in corpus/ are sealed under this unlock key: 32 bytes of 0x42.
const std::array<std::uint8_t, vault::key_bytes> seed_unlock_key = [] {
    std::array<std::uint8_t, vault::key_bytes> key{};
    key.fill(0x42);
    return key;
}();

// One scratch file per process, removed with its journal when the process exits.
struct ScratchFile {
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("vault_file_fuzz_" + std::to_string(::getpid()) + ".sqlite");
    ~ScratchFile() {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        std::filesystem::remove(path.string() + "-journal", ignored);
    }
};

const std::filesystem::path& scratch_path() {
    static const ScratchFile file;
    return file.path;
}

void exercise(vault::VaultStore& store) {
    (void)vault::read_sync_cursor(store);
    (void)vault::list_pending(store);
    (void)vault::count_pending(store);
    // The access listing checks a subset of what the full reader checks: when every full row
    // reads, every access row reads too, in the same order.
    const auto full = vault::list_server_items(store);
    const auto access = vault::list_server_access(store);
    if (full) {
        vorlamen::fuzz::require(access.has_value() && access->size() == full->size());
        for (std::size_t i = 0; i < full->size(); ++i) {
            vorlamen::fuzz::require((*access)[i].id == (*full)[i].id &&
                                    (*access)[i].level == (*full)[i].level);
        }
    }
    (void)vault::list_server_circles(store);
    (void)vault::read_server_record(store, "favorites");
    (void)vault::list_contacts(store);
    (void)vault::list_backup_invitations(store);
    if (!vault::unlock_account(store, seed_unlock_key)) {
        return;
    }
    (void)vault::list_site_icons(store);
    (void)vault::read_record(store, "security");
    (void)vault::list_trashed_items(store);
    if (auto rows = vault::list_item_rows(store, vault::ItemFilter::All)) {
        for (const auto& row : *rows) {
            (void)vault::read_item_row(store, row.id, row.nonce);
            (void)vault::read_conflict(store, row.id);
            (void)vault::item_destination(store, row.id);
            (void)vault::read_server_item(store, row.id);
        }
    }
    (void)vault::list_items(store, vault::ItemFilter::Live);
}

}  // namespace

namespace rows {

using vorlamen::fuzz::FuzzInput;
using vorlamen::fuzz::require;
using vorlamen::fuzz::scratch_account_id;
using vorlamen::fuzz::ScratchSession;

// The row key of the item, icon and conflict rows; the seeds' plaintexts carry its text form,
// "00112233-4455-6677-8899-aabbccddeeff".
constexpr vault::ItemId row_id(vault::IdBytes{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88,
                                              0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff});
constexpr std::int64_t max_stored = std::numeric_limits<std::int64_t>::max();

bool same_bytes(vault::ByteView a, vault::ByteView b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

std::string_view as_text(vault::ByteView bytes) {
    return FuzzInput::as_text(bytes);
}

// One value as SQLite hands it out: a tag byte (its value modulo 4: NULL, INTEGER, TEXT, BLOB),
// then eight bytes for an integer, or a length byte and that many bytes for a text or a blob.
struct SqlValue {
    enum class Type : std::uint8_t { Null, Integer, Text, Blob };
    Type type = Type::Null;
    std::int64_t integer = 0;
    vault::ByteView bytes;

    static SqlValue take(FuzzInput& input) {
        SqlValue value;
        value.type = static_cast<Type>(input.byte() % 4);
        if (value.type == Type::Integer) {
            value.integer = static_cast<std::int64_t>(input.u64());
        } else if (value.type != Type::Null) {
            value.bytes = input.sized_bytes();
        }
        return value;
    }

    void bind(vault::Statement& statement, int index) const {
        switch (type) {
            case Type::Null:
                statement.bind_null(index);
                break;
            case Type::Integer:
                statement.bind(index, integer);
                break;
            case Type::Text:
                statement.bind(index, as_text(bytes));
                break;
            case Type::Blob:
                statement.bind(index, bytes);
                break;
        }
    }

    [[nodiscard]] bool is(Type t) const noexcept { return type == t; }
    [[nodiscard]] bool is_blob_of(std::size_t n) const noexcept {
        return type == Type::Blob && bytes.size() == n;
    }
};

template <std::size_t N>
std::array<SqlValue, N> take_values(FuzzInput& input) {
    std::array<SqlValue, N> values;
    for (SqlValue& value : values) {
        value = SqlValue::take(input);
    }
    return values;
}

template <std::size_t N>
void bind_all(vault::Statement& statement, const std::array<SqlValue, N>& values) {
    for (std::size_t i = 0; i < N; ++i) {
        values[i].bind(statement, static_cast<int>(i + 1));
    }
}

std::optional<vault::IdBytes> id_of(const SqlValue& value) {
    if (!value.is_blob_of(vault::id_bytes)) {
        return std::nullopt;
    }
    vault::IdBytes id{};
    std::copy(value.bytes.begin(), value.bytes.end(), id.begin());
    return id;
}

// What a STRICT table's TEXT column keeps of `value` (text, or an integer as its text).
std::string stored_text(const SqlValue& value) {
    return value.is(SqlValue::Type::Integer) ? std::to_string(value.integer)
                                             : std::string(as_text(value.bytes));
}

// What a row check that fails may report.
bool is_row_error(const vault::VaultError& error) {
    return error == vault::VaultErrorKind::Corrupted || error == vault::VaultErrorKind::Database;
}

void server_item_row(FuzzInput& input) {
    ScratchSession session;
    vault::VaultStore& store = session.store();
    const auto values = take_values<22>(input);
    auto statement = store.conn().prepare(
        "SELECT ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, "
        "?19, ?20, ?21, ?22");
    require(statement.has_value());
    bind_all(*statement, values);
    const auto stepped = statement->step();
    require(stepped.has_value() && *stepped);
    auto row = vault::read_server_item_row(*statement, scratch_account_id);
    if (!row) {
        require(is_row_error(row.error()) || row.error() == vault::VaultErrorKind::BadSignature);
        return;
    }
    require(same_bytes(row->id.span(), values[0].bytes) &&
            row->version == static_cast<std::uint64_t>(values[1].integer));
    require(same_bytes(row->ciphertext, values[3].bytes));
    // NULL owner and grantee ids stand for the account; a NULL level for the permission.
    require(values[14].is(SqlValue::Type::Null) ? row->owner.id == scratch_account_id
                                                : same_bytes(row->owner.id, values[14].bytes));
    require(values[20].is(SqlValue::Type::Null) ? row->grantee.id == scratch_account_id
                                                : same_bytes(row->grantee.id, values[20].bytes));
    if (values[21].is(SqlValue::Type::Null)) {
        require(row->level == row->permission);
    }
    require(vault::upsert_server_item(store, *row, false).has_value());
    const auto back = vault::read_server_item(store, row->id);
    require(back.has_value() && back->has_value() && **back == *row);
    const auto access = vault::list_server_access(store);
    require(access.has_value() && access->size() == 1);
    const vault::ServerAccessRow expected{
        row->id,    row->trashed_at,   row->updated_at, row->granted_by,    row->permission,
        row->level, row->access_count, row->owner,      row->owner_deleted, row->grantee};
    require(access->front() == expected);
}

void person_row(FuzzInput& input) {
    ScratchSession session;
    const auto values = take_values<4>(input);
    auto statement = session.store().conn().prepare("SELECT ?1, ?2, ?3, ?4");
    require(statement.has_value());
    bind_all(*statement, values);
    const auto stepped = statement->step();
    require(stepped.has_value() && *stepped);
    if (const auto person = vault::map_person_row(*statement)) {
        require(values[0].is_blob_of(vault::id_bytes) && same_bytes(person->id, values[0].bytes));
        require(values[1].is(SqlValue::Type::Text) && person->email == as_text(values[1].bytes));
        require(values[2].is(SqlValue::Type::Null) ? !person->name
                                                   : person->name == as_text(values[2].bytes));
        require(values[3].is(SqlValue::Type::Null)
                    ? !person->avatar_version
                    : person->avatar_version == static_cast<std::uint64_t>(values[3].integer) &&
                          values[3].integer >= 0);
    } else {
        require(is_row_error(person.error()));
    }
    const auto id = vault::next_id_row(*statement);
    require(id.has_value() == values[0].is_blob_of(vault::item_id_bytes));
    if (id) {
        require(same_bytes(id->span(), values[0].bytes));
    }
}

constexpr vault::Sql insert_contact =
    vault::sql_join<"INSERT INTO contacts (", vault::contact_columns,
                    ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)">;

void contact_row(FuzzInput& input) {
    ScratchSession session;
    vault::VaultStore& store = session.store();
    const auto values = take_values<9>(input);
    {
        auto insert = store.conn().prepare(insert_contact);
        require(insert.has_value());
        bind_all(*insert, values);
        if (!insert->run()) {
            return;  // the STRICT table refuses the types
        }
    }
    const auto contacts = vault::list_contacts(store);
    const std::optional<vault::IdBytes> id = id_of(values[0]);
    if (!contacts) {
        require(is_row_error(contacts.error()));
        require(!id || !vault::read_contact(store, *id));
        return;
    }
    require(contacts->size() == 1 && id.has_value());
    const vault::ContactRow& contact = contacts->front();
    require(contact.id == *id && contact.email == stored_text(values[1]));
    // A STRICT INTEGER column also takes a text that reads as an integer, converted: the reader
    // is held to the integers the table holds.
    auto stored = store.conn().prepare("SELECT identity_epoch, verified FROM contacts");
    require(stored.has_value() && stored->step().value_or(false));
    const auto epoch = stored->integer(0);
    const auto verified = stored->integer(1);
    require(epoch.has_value() && verified.has_value());
    require(contact.identity_epoch == static_cast<std::uint64_t>(*epoch));
    require(same_bytes(contact.encryption_public_key, values[3].bytes) &&
            same_bytes(contact.signing_public_key, values[4].bytes));
    require(contact.verified == (*verified != 0));
    // A change is read only when its three columns are all set.
    require(contact.changed.has_value() ==
            (!values[6].is(SqlValue::Type::Null) && !values[7].is(SqlValue::Type::Null) &&
             !values[8].is(SqlValue::Type::Null)));
    const auto by_id = vault::read_contact(store, *id);
    require(by_id.has_value() && *by_id == std::optional(contact));
    require(vault::upsert_contact(store, contact).has_value());
    const auto back = vault::read_contact(store, *id);
    require(back.has_value() && *back == std::optional(contact));
}

void backup_invitation_row(FuzzInput& input) {
    ScratchSession session;
    vault::VaultStore& store = session.store();
    const auto values = take_values<4>(input);
    {
        auto insert = store.conn().prepare(
            "INSERT INTO backup_invitations (id, item, email, permission) VALUES (?1, ?2, ?3, ?4)");
        require(insert.has_value());
        bind_all(*insert, values);
        if (!insert->run()) {
            return;
        }
    }
    const auto rows = vault::list_backup_invitations(store);
    // The table's types hold; the ids and the permission name are what the reader checks.
    const auto permission = vault::parse_item_permission(as_text(values[3].bytes));
    require(rows.has_value() ==
            (values[0].is_blob_of(vault::id_bytes) && values[1].is_blob_of(vault::item_id_bytes) &&
             permission.has_value()));
    if (!rows) {
        require(rows.error() == vault::VaultErrorKind::Corrupted);
        return;
    }
    require(rows->size() == 1);
    const vault::BackupInvitationRow& row = rows->front();
    require(same_bytes(row.id, values[0].bytes) && same_bytes(row.item.span(), values[1].bytes));
    require(row.email == stored_text(values[2]) && row.permission == *permission);
}

// Seals `plaintext` as the store seals a cache row: under the cache key, with the label, the
// account id and the row's key as associated data.
vault::SealedBox seal_row(vault::VaultStore& store, std::string_view label, vault::ByteView key,
                          vault::ByteView plaintext) {
    const auto cache_key = store.cache_key();
    require(cache_key.has_value());
    const vault::Bytes ad = vault::concat_bytes(vault::as_bytes(label), scratch_account_id, key);
    vorlamen::platform::testing::FixedRandom random({0x5e});
    auto sealed = vault::seal_with_random_nonce(*cache_key, ad, plaintext, random);
    require(sealed.has_value());
    return std::move(*sealed);
}

// Input: a byte whose low bit trashes the row, then the plaintext.
void item_row(FuzzInput& input) {
    ScratchSession session;
    vault::VaultStore& store = session.store();
    const bool trashed = input.byte() & 1;
    const vault::ByteView plaintext = input.rest();
    const vault::SealedBox sealed =
        seal_row(store, vault::item_row_label, row_id.span(), plaintext);
    {
        auto insert = store.conn().prepare(
            "INSERT INTO items (id, nonce, ciphertext, trashed_at) VALUES (?1, ?2, ?3, ?4)");
        require(insert.has_value());
        insert->bind(1, vault::ByteView(row_id.span()))
            .bind(2, vault::ByteView(sealed.nonce))
            .bind(3, vault::ByteView(sealed.ciphertext))
            .bind(4, trashed ? std::optional<std::int64_t>(1700000000000) : std::nullopt);
        require(insert->run().has_value());
    }
    const auto expected = vault::read_item_json(as_text(plaintext));
    const bool readable = expected && expected->id == row_id;

    const auto item = vault::read_item(store, row_id);
    require(item.has_value() == readable);
    if (!item) {
        require(item.error() == vault::VaultErrorKind::Corrupted);
    } else {
        require(*item == *expected);
    }
    const auto by_nonce = vault::read_item_row(store, row_id, sealed.nonce);
    require(by_nonce.has_value() == readable && (!readable || *by_nonce == *expected));

    const auto live = vault::list_items(store, vault::ItemFilter::Live);
    const auto in_trash = vault::list_trashed_items(store);
    if (trashed) {
        require(live.has_value() && live->empty());
        require(in_trash.has_value() == readable);
        if (in_trash) {
            require(in_trash->size() == 1 && in_trash->front().first == *expected &&
                    in_trash->front().second == 1700000000000);
        }
    } else {
        require(live.has_value() == readable &&
                (!live || (live->size() == 1 && live->front() == *expected)));
        require(in_trash.has_value() && in_trash->empty());
    }
}

// Input: the base as eight bytes, then the plaintext. The base is written once through the store
// (refused above INT64_MAX) and once as it stands in a column (refused below 0).
void conflict_row(FuzzInput& input) {
    ScratchSession session;
    vault::VaultStore& store = session.store();
    const std::uint64_t base = input.u64();
    const vault::ByteView plaintext = input.rest();
    vorlamen::platform::testing::FixedRandom random({0xc0});

    const auto written = vault::write_conflict(store, row_id, base, plaintext, random);
    require(written.has_value() == (base <= static_cast<std::uint64_t>(max_stored)));
    const auto read = vault::read_conflict(store, row_id);
    require(read.has_value() && read->has_value() == written.has_value());
    if (written) {
        require((*read)->base == base && same_bytes((*read)->plaintext, plaintext));
    } else {
        require(written.error() == vault::VaultErrorKind::Corrupted);
    }

    const vault::ItemId other(vault::IdBytes{0xc0});
    const vault::SealedBox sealed =
        seal_row(store, vault::conflict_row_label, other.span(), plaintext);
    const auto stored_base = static_cast<std::int64_t>(base);
    {
        auto insert = store.conn().prepare(
            "INSERT INTO conflicts (id, base, nonce, ciphertext) VALUES (?1, ?2, ?3, ?4)");
        require(insert.has_value());
        insert->bind(1, vault::ByteView(other.span()))
            .bind(2, stored_base)
            .bind(3, vault::ByteView(sealed.nonce))
            .bind(4, vault::ByteView(sealed.ciphertext));
        require(insert->run().has_value());
    }
    const auto stored = vault::read_conflict(store, other);
    require(stored.has_value() == (stored_base >= 0));
    if (stored) {
        require(stored->has_value() && (*stored)->base == base &&
                same_bytes((*stored)->plaintext, plaintext));
    } else {
        require(stored.error() == vault::VaultErrorKind::Corrupted);
    }
}

// Input: the name as a sized text, then the plaintext.
void record_row(FuzzInput& input) {
    ScratchSession session;
    vault::VaultStore& store = session.store();
    const std::string_view name = input.sized_text();
    const vault::ByteView plaintext = input.rest();
    vorlamen::platform::testing::FixedRandom random({0x4e});
    require(vault::write_record(store, name, plaintext, random).has_value());
    const auto read = vault::read_record(store, name);
    require(read.has_value() && read->has_value() && same_bytes(**read, plaintext));
    const std::string other = std::string(name) + "x";
    const auto missing = vault::read_record(store, other);
    require(missing.has_value() && !missing->has_value());
}

// Input: a byte whose low bit keys the row by the icon's own site (when it reads) rather than
// "example.com", then the plaintext.
void icon_row(FuzzInput& input) {
    ScratchSession session;
    vault::VaultStore& store = session.store();
    const bool own_site = input.byte() & 1;
    const vault::ByteView plaintext = input.rest();
    const auto expected = vault::read_site_icon_json(as_text(plaintext));
    const auto cache_key = store.cache_key();
    require(cache_key.has_value());
    const vault::IconRowId id =
        vault::icon_row_id(*cache_key, own_site && expected ? expected->site : "example.com");
    const vault::SealedBox sealed = seal_row(store, vault::icon_row_label, id, plaintext);
    {
        auto insert =
            store.conn().prepare("INSERT INTO icons (id, nonce, ciphertext) VALUES (?1, ?2, ?3)");
        require(insert.has_value());
        insert->bind(1, vault::ByteView(id))
            .bind(2, vault::ByteView(sealed.nonce))
            .bind(3, vault::ByteView(sealed.ciphertext));
        require(insert->run().has_value());
    }
    const bool readable = expected && vault::icon_row_id(*cache_key, expected->site) == id;
    const auto icons = vault::list_site_icons(store);
    require(icons.has_value() == readable);
    if (icons) {
        require(icons->size() == 1 && icons->begin()->first == expected->site &&
                icons->begin()->second == *expected);
    } else {
        require(icons.error() == vault::VaultErrorKind::Corrupted);
    }
}

// An account item's code: the Secret Key reading, or InvalidSecretKey.
void account_code(FuzzInput& input) {
    const std::string_view text = input.rest_text();
    const auto key = vault::account_code_key(text);
    const auto code = vault::parse_code_text(text, vault::secret_key_prefix);
    require(key.has_value() == code.has_value());
    if (key) {
        require(*key == *code);
    } else {
        require(key.error() == vault::VaultErrorKind::InvalidSecretKey);
    }
}

constexpr std::array readers{server_item_row, person_row,   contact_row, backup_invitation_row,
                             item_row,        conflict_row, record_row,  icon_row,
                             account_code};

}  // namespace rows

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0 && data[0] < rows::readers.size()) {
        rows::FuzzInput input(data + 1, size - 1);
        rows::readers[data[0]](input);
        return 0;
    }
    const std::filesystem::path& path = scratch_path();
    std::error_code ignored;
    std::filesystem::remove(path.string() + "-journal", ignored);
    if (FILE* file = std::fopen(path.c_str(), "wb"); file != nullptr) {
        if (size > 0) {
            std::fwrite(data, 1, size, file);
        }
        std::fclose(file);
    } else {
        return 0;
    }
    if (auto store = vault::VaultStore::open(path)) {
        exercise(*store);
    }
    return 0;
}
