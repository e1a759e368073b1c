/*
 * Reads a chosen file within a size limit and picks the reader by its content, never by its
 * extension. read_import_file loads the bytes and passes them to read_import_bytes, which tries
 * zip, own backup, JSON and CSV in that order. An own backup is only recognised here; its bytes
 * are handed on unopened, since a password is needed first.
 */
#include "transfer/core/import_reading.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/files.h"
#include "platform/utf8.h"
#include "vault/transfer/backup_file.h"
#include "vault/transfer/csv_import.h"
#include "vault/transfer/json_export.h"
#include "vault/transfer/zipped_export.h"

namespace vorlamen::transfer {
namespace {

constexpr std::string_view zip_local_header = "PK\x03\x04";
constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

ReadOutcome from_reader(std::expected<vault::ImportResult, vault::ImportError> read) {
    if (!read) {
        return {ReadOutcome::Failed{read.error()}};
    }
    return {ReadOutcome::Parsed{std::move(*read)}};
}

bool is_json_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

}  // namespace

ReadOutcome read_import_bytes(vault::SecretBytes bytes) {
    if (bytes.size() > vault::max_import_bytes) {
        return {ReadOutcome::Failed{vault::ImportError::TooLarge}};
    }
    const std::string_view all(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Tested before the UTF-8 check, which compressed data would normally fail.
    if (all.starts_with(zip_local_header)) {
        return from_reader(vault::read_zipped_export(all));
    }
    if (!platform::is_utf8(all)) {
        return {ReadOutcome::Failed{vault::ImportError::Unrecognized}};
    }
    std::string_view text = all;
    // The mark is skipped in the view only; bytes handed on as a Backup still begin with it.
    if (text.starts_with(byte_order_mark)) {
        text.remove_prefix(byte_order_mark.size());
    }
    if (vault::probe_backup_format(text)) {
        // `text` points into `bytes`, so probing has to finish before the move, and nothing reads
        // the view afterwards.
        return {ReadOutcome::Backup{std::move(bytes)}};
    }
    const auto first = std::find_if_not(text.begin(), text.end(), is_json_space);
    // Anything else goes to the CSV reader, including empty text and JSON that starts with an
    // array.
    if (first != text.end() && *first == '{') {
        return from_reader(vault::import_exported_json(text));
    }
    return from_reader(vault::import_generic_csv(text));
}

ReadOutcome read_import_file(const std::filesystem::path& path) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    // Folders, pipes and devices are turned away before anything is opened.
    if (error || !std::filesystem::is_regular_file(status)) {
        return {ReadOutcome::Failed{vault::ImportError::Unreadable}};
    }
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) {
        return {ReadOutcome::Failed{vault::ImportError::Unreadable}};
    }
    if (size > vault::max_import_bytes) {
        return {ReadOutcome::Failed{vault::ImportError::TooLarge}};
    }
    // One byte more than the file claims shows that it grew; then the read is bounded by the
    // limit instead, so a growing file is never read past it.
    std::size_t room = static_cast<std::size_t>(size) + 1;
    for (;;) {
        vault::SecretBytes bytes(room);
        const auto got = platform::read_file_start(path, bytes.span());
        if (!got) {
            return {ReadOutcome::Failed{vault::ImportError::Unreadable}};
        }
        // A buffer not filled means the end was reached. For a file of 100 bytes room is 101: 100
        // bytes read finish the job, while 101 show growth and lead to a second pass with the
        // limit plus one. If that fills too, the file is too large, so there are at most two
        // passes.
        if (*got < room) {
            bytes.resize(*got);
            return read_import_bytes(std::move(bytes));
        }
        if (room > vault::max_import_bytes) {
            return {ReadOutcome::Failed{vault::ImportError::TooLarge}};
        }
        room = vault::max_import_bytes + 1;
    }
}

}  // namespace vorlamen::transfer
