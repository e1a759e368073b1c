#pragma once

// What every reader of another password manager's export returns: the new items with a few
// counts, or one failure kind; and the draft each reader fills per item before it becomes an
// `Item`. Readers are pure functions of the file's bytes: they open no file, touch neither the
// vault nor the network, and read only the clock and the random source (for the new items' ids
// and default times). A failed read returns its kind alone; the items made so far are dropped,
// and every dropped item wipes its secrets.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/random_bytes.h"
#include "vault/base/secret.h"
#include "vault/item/custom_field.h"
#include "vault/item/item.h"
#include "vault/item/item_content.h"

namespace vorlamen::vault {

// The largest file an import reads: 256 MiB. Callers bound the file (and any decompressed part of
// it) to this before a reader sees it; one byte more is TooLarge.
inline constexpr std::size_t max_import_bytes = 268'435'456;

// Which reader made a result. Never renumber: the byte is stored and sent.
// OwnBackup is this application's encrypted backup, opened with its password.
enum class ImportFormat : std::uint8_t { OnePassword = 0, Bitwarden = 1, Csv = 2, OwnBackup = 3 };
// The format's name, the suffix of its translation key "import.formats.<name>".
inline constexpr std::array<std::string_view, 4> import_format_names{"one_password", "bitwarden",
                                                                     "csv", "own_backup"};
static_assert(import_format_names.size() == std::size_t(ImportFormat::OwnBackup) + 1);
[[nodiscard]] constexpr std::string_view import_format_name(ImportFormat format) noexcept {
    return import_format_names[std::to_underlying(format)];
}

// Why a read failed. Never renumber: the byte is stored and sent; every byte without a kind of
// its own reads as Unreadable.
enum class ImportError : std::uint8_t {
    Unrecognized = 0,   // in no format a reader understands
    Encrypted = 1,      // the export is protected by a password
    Invalid = 2,        // damaged or cut short
    TooLarge = 3,       // the file or a part of it is above max_import_bytes
    Backup = 4,         // the application's own encrypted backup: open it with its password
    WrongPassword = 5,  // the backup password does not open the backup
    NewerVersion = 6,   // the backup was written by a newer version
    Unreadable = 255,   // reading the file failed
};

// The kind a stored or received byte names: 0 to 6 their kind, any other byte Unreadable.
[[nodiscard]] ImportError import_error_from_byte(std::uint8_t byte) noexcept;
// The translation key of the kind's message, e.g. "errors.importEncrypted". Backup, which the
// caller answers by asking for the backup password, shares "errors.importUnrecognized".
[[nodiscard]] std::string_view import_error_key(ImportError error) noexcept;
// The English message of the kind, for log lines and tools; it quotes nothing read.
[[nodiscard]] std::string_view describe(ImportError error) noexcept;

// The value of one successful read. A count that the format never has stays 0.
struct ImportResult {
    std::vector<Item> items;                 // in the order the file holds them, each with a new id
    std::uint64_t archived = 0;              // entries the export marks archived, left out
    std::uint64_t skipped_rows = 0;          // empty rows and browser pages left out
    std::uint64_t attachments = 0;           // attached files found and not imported
    std::uint64_t unsupported_passkeys = 0;  // passkeys that could not be taken over
    std::uint64_t ignored_columns = 0;       // named CSV columns the reader takes nothing from
    ImportFormat format = ImportFormat::Csv;
};

// The item a reader is building. It starts as an empty secure note with no times; a reader that
// makes another kind replaces `content` whole. Every text is wiped when the draft is dropped.
struct ImportDraft {
    std::optional<std::int64_t> created;  // milliseconds since 1970-01-01 00:00:00 UTC
    std::optional<std::int64_t> updated;
    std::optional<std::int64_t> archived_at;
    SecretString title;
    SecretString notes;
    std::vector<SecretString> tags;
    std::vector<CustomField> fields;
    ItemContent content;
    bool favorite = false;
};

// Adds `text` trimmed of White_Space as a tag, unless nothing is left or a tag with exactly those
// bytes is there already (letter case counts). Cannot fail.
void add_tag(ImportDraft& draft, std::string_view text);

// Appends a custom field of `kind` with `label` trimmed of White_Space and `value` unchanged,
// unless `value` is blank. Cannot fail.
void add_field(ImportDraft& draft, std::string_view label, std::string_view value, FieldKind kind);

// The host a site address names, lower case with international names in their "xn--" form: the
// host of `text` as a URL when it parses, else, only when that parse fails, of "https://" + text.
// Nothing when no parse succeeds or the URL has no host or an empty one ("file:///x").
[[nodiscard]] std::optional<std::string> draft_site_host(std::string_view text);

// Consumes the draft into a new item:
// - title: the draft's, or for a login without one the host of its first site address, else its
//   user name; other kinds keep an empty title;
// - id: a new version-4 UUID from `random` (a failing source stops the process, as for every new
//   item id);
// - created_at: the draft's created, else the time `clock` reads (0 before 1970); updated_at: the
//   draft's updated, else created_at;
// - notes: every CR LF made LF, then trailing White_Space removed;
// - tags, fields, content, favorite and archived_at as they are; no site icon.
[[nodiscard]] Item finish_draft(ImportDraft&& draft,
                                const platform::Clock& clock = platform::system_clock(),
                                platform::RandomSource& random = platform::system_random());

}  // namespace vorlamen::vault
