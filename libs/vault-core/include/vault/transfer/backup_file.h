#pragma once

// The application's own encrypted backup: one pretty-printed JSON file whose header (format,
// version, cipher, key derivation) stands in clear and is bound as associated data to the sealed
// contents, the exported items. Writing and reading are whole procedures here; the caller only
// supplies the bytes, the password and, when writing, the Argon2id cost.
//
// File layout, members in this order (reading accepts any order and skips unknown members):
//   {"format": "vorlamen-backup", "version": 1, "cipher": "xchacha20poly1305",
//    "kdf": {"algorithm": "argon2id", "memory_kib": M, "iterations": T, "parallelism": P,
//            "salt": base64url of 16 bytes},
//    "nonce": base64url of 24 bytes, "ciphertext": base64url of the sealed contents and tag}
// Binary values are unpadded canonical base64url. The associated data is the compact JSON of the
// first four members in the order above, always rebuilt from the values, never from the file's
// bytes. The sealed contents are the compact JSON {"exported_at": ms, "items": [item, ...]} with
// each item in its full JSON form.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/random_bytes.h"
#include "vault/base/read_error.h"
#include "vault/base/secret.h"
#include "vault/base/vault_error.h"
#include "vault/item/item.h"
#include "vault/transfer/import_result.h"

namespace vorlamen::vault {

inline constexpr std::string_view backup_format = "vorlamen-backup";
inline constexpr std::uint32_t backup_version = 1;
inline constexpr std::string_view backup_cipher = "xchacha20poly1305";
inline constexpr std::string_view backup_kdf_algorithm = "argon2id";

// The most a backup may ask of the reader's key derivation, checked before any is run: a damaged
// or hostile file must not make the importer take gigabytes or minutes before anything is
// authenticated. Twice the memory the export writes; the writer refuses the same bounds.
inline constexpr std::uint32_t max_backup_kdf_memory_kib = 2'097'152;
inline constexpr std::uint32_t max_backup_kdf_iterations = 8;

// Texts are kept as read: the salt stays its base64url text, which the associated data holds.
struct BackupKdf {
    std::string algorithm;
    std::uint32_t memory_kib = 0;
    std::uint32_t iterations = 0;
    std::uint32_t parallelism = 0;
    std::string salt;
    friend bool operator==(const BackupKdf&, const BackupKdf&) = default;
};

struct BackupFile {
    std::string format;
    std::uint32_t version = 0;
    std::string cipher;
    BackupKdf kdf;
    std::string nonce;
    std::string ciphertext;
    friend bool operator==(const BackupFile&, const BackupFile&) = default;
};

// The sealed part.
struct BackupContents {
    std::int64_t exported_at = 0;  // milliseconds since 1970-01-01 00:00:00 UTC
    std::vector<Item> items;
};

// The compact JSON of the header (format, version, cipher, kdf), the associated data of the
// sealed part. Serialization when a text is not valid UTF-8.
[[nodiscard]] std::expected<std::string, VaultError> write_backup_header(const BackupFile& file);

// The whole file, pretty-printed with two spaces per level and no newline after the final brace.
// Serialization when a text is not valid UTF-8.
[[nodiscard]] std::expected<std::string, VaultError> write_backup_file(const BackupFile& file);

// True when `bytes` is one JSON value, an object whose "format" member (given once) is the string
// "vorlamen-backup" byte for byte, or an array holding only that string; only white space may
// follow it, and every skipped value must be well-formed. A byte-order mark, malformed text or
// nesting past 127 levels gives false. Builds nothing; never fails.
[[nodiscard]] bool probe_backup_format(std::string_view bytes) noexcept;

// Reads the file's text strictly: one object; format, version, cipher, kdf, nonce and ciphertext
// each exactly once, in any order; kdf an object with algorithm, memory_kib, iterations,
// parallelism and salt each once; texts strings; numbers non-negative integers of 32 bits;
// unknown members skipped; only white space after the object. The texts are not checked further.
[[nodiscard]] std::expected<BackupFile, ReadError> parse_backup_file(std::string_view text);

// Reads the plaintext: an object with "exported_at" (a signed 64-bit integer) and "items" (an
// array of items in their full JSON form) each once, unknown members skipped; or the two-element
// array [exported_at, items]. Nothing partly read is kept; every text read is wiped when dropped.
[[nodiscard]] std::expected<BackupContents, ReadError> read_backup_contents(
    std::string_view plaintext);

// Writes a backup of `items`, in order, sealed under Argon2id of `password` with the given cost
// and a fresh random salt, and `exported_at` the time `clock` reads (0 before 1970). Fails with
// - InvalidKdfParams for a cost outside derive_password_hash's bounds or above the backup caps,
//   or a password that is not valid UTF-8;
// - Random when `random` fails;
// - Serialization when an item holds a text that is not valid UTF-8.
// The plaintext and the key are wiped on every path; nothing is returned but the whole file.
[[nodiscard]] std::expected<SecretBytes, VaultError> encode_backup(
    const std::vector<Item>& items, std::string_view password, std::uint32_t memory_kib,
    std::uint32_t iterations, std::uint32_t parallelism,
    const platform::Clock& clock = platform::system_clock(),
    platform::RandomSource& random = platform::system_random());

// Opens a backup with `password`. Checked in this order, each failure its one kind:
// - TooLarge above max_import_bytes;
// - Unrecognized when the bytes are not UTF-8 or (after one leading byte-order mark is dropped)
//   `probe_backup_format` refuses them;
// - Invalid when `parse_backup_file` refuses them;
// - NewerVersion for a version above 1;
// - Invalid for a salt that is not 16 bytes, a nonce that is not 24, any base64url that is not
//   canonical and unpadded, or a cost above the backup caps or outside derive_password_hash's
//   bounds (all before any derivation);
// - WrongPassword when the sealed part does not open: a wrong password and any change to the
//   header or the ciphertext are not told apart;
// - Invalid when the opened contents do not read.
// The key and the plaintext are wiped on every path.
[[nodiscard]] std::expected<BackupContents, ImportError> decode_backup(std::string_view bytes,
                                                                       std::string_view password);

}  // namespace vorlamen::vault
