#pragma once

// Reading the file an import starts from: which kind of file it is, decided by its content alone
// (never by its name), and the reader that takes it. Qt-free; runs on a background thread.

#include <filesystem>
#include <variant>

#include "vault/base/secret.h"
#include "vault/transfer/import_result.h"

namespace vorlamen::transfer {

// The outcome of reading one file: items to check, this application's own backup (all of the
// file's bytes, to be opened with its password), or why the file cannot be imported.
struct ReadOutcome {
    struct Parsed {
        vault::ImportResult result;
    };
    struct Backup {
        vault::SecretBytes data;
    };
    struct Failed {
        vault::ImportError error;
    };
    std::variant<Parsed, Backup, Failed> value;
};

// Decides on bytes already read, in this order:
// - more than max_import_bytes: TooLarge;
// - at least four bytes starting "PK\x03\x04": the zipped export's reader, whatever it says;
// - not UTF-8: Unrecognized;
// - after one leading byte-order mark, a backup as `probe_backup_format` tells it: Backup with
//   all of `bytes`, the mark included;
// - text whose first byte after white space is "{": the JSON export's reader, else the CSV
//   reader (an empty file included), each with its own failure kind.
// `bytes` is wiped before it is freed unless it is handed over in Backup.
[[nodiscard]] ReadOutcome read_import_bytes(vault::SecretBytes bytes);

// Reads the file at `path` (links followed) and decides as `read_import_bytes`. Anything but a
// regular file, and every failure to look at or read it, is Unreadable without waiting on it (a
// FIFO never blocks); a file longer than max_import_bytes is TooLarge without being read, and a
// file that grows past the limit while being read is TooLarge too. Nothing is logged.
[[nodiscard]] ReadOutcome read_import_file(const std::filesystem::path& path);

}  // namespace vorlamen::transfer
