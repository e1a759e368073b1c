// The import window's reading of a chosen file on arbitrary bytes: the decision by content and
// the reader it picks. A read gives items, the own backup's bytes unchanged, or one defined
// failure kind, never a crash; every item made can be written as stored JSON. A plain model of
// the decision (a zip's local header first, then UTF-8, a byte-order mark dropped, the backup's
// probe, a "{" after white space for the JSON export, else CSV) names the reader the bytes must
// reach, and the outcome must be that reader's own on the same text: the same failure, or the
// same counts and the same items in order (their new ids aside, and the times a reader takes
// from the clock for an entry that has none).

#include <chrono>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <variant>

#include "fuzz_check.h"
#include "platform/utf8.h"
#include "transfer/core/import_reading.h"
#include "vault/transfer/backup_file.h"
#include "vault/transfer/csv_import.h"
#include "vault/transfer/json_export.h"
#include "vault/transfer/zipped_export.h"

namespace {

using namespace vorlamen;
using fuzz::require;

bool same_bytes(const vault::SecretBytes& a, const vault::SecretBytes& b) {
    return a.size() == b.size() &&
           (a.size() == 0 || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

std::int64_t now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The time `theirs` in place of `ours` when both were read from the clock since `since` (a
// reader may keep whole seconds of it).
void take_clock_time(std::int64_t& ours, std::int64_t theirs, std::int64_t since) {
    const std::int64_t from = since - 1000;
    const std::int64_t until = now_ms() + 1000;
    if (ours >= from && ours <= until && theirs >= from && theirs <= until) {
        ours = theirs;
    }
}

// The outcome `read` gives, when it is not a backup, by the model; both began at `since`.
void require_read(const transfer::ReadOutcome& outcome,
                  const std::expected<vault::ImportResult, vault::ImportError>& read,
                  std::int64_t since) {
    if (!read) {
        const auto* failed = std::get_if<transfer::ReadOutcome::Failed>(&outcome.value);
        require(failed != nullptr && failed->error == read.error());
        return;
    }
    const auto* parsed = std::get_if<transfer::ReadOutcome::Parsed>(&outcome.value);
    require(parsed != nullptr);
    const vault::ImportResult& got = parsed->result;
    require(got.format == read->format && got.archived == read->archived &&
            got.skipped_rows == read->skipped_rows && got.attachments == read->attachments &&
            got.unsupported_passkeys == read->unsupported_passkeys &&
            got.ignored_columns == read->ignored_columns);
    require(got.items.size() == read->items.size());
    for (std::size_t i = 0; i < got.items.size(); ++i) {
        vault::Item expected = read->items[i];
        expected.id = got.items[i].id;
        take_clock_time(expected.created_at, got.items[i].created_at, since);
        take_clock_time(expected.updated_at, got.items[i].updated_at, since);
        if (expected.archived_at && got.items[i].archived_at) {
            take_clock_time(*expected.archived_at, *got.items[i].archived_at, since);
        }
        const auto written = got.items[i].to_json();
        const auto wanted = expected.to_json();
        require(written.has_value() && wanted.has_value() && same_bytes(*written, *wanted));
    }
}

bool is_json_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::int64_t since = now_ms();
    auto outcome =
        transfer::read_import_bytes(vault::SecretBytes(std::span<const std::uint8_t>(data, size)));
    if (const auto* parsed = std::get_if<transfer::ReadOutcome::Parsed>(&outcome.value)) {
        require(parsed->result.format != vault::ImportFormat::OwnBackup);
        for (const vault::Item& item : parsed->result.items) {
            require(item.to_json().has_value());
        }
    } else if (const auto* backup = std::get_if<transfer::ReadOutcome::Backup>(&outcome.value)) {
        require(backup->data.size() == size);
        require(size == 0 || std::memcmp(backup->data.data(), data, size) == 0);
    } else {
        const auto error = std::get<transfer::ReadOutcome::Failed>(outcome.value).error;
        require(error == vault::ImportError::Unrecognized ||
                error == vault::ImportError::Encrypted || error == vault::ImportError::Invalid ||
                error == vault::ImportError::TooLarge);
    }

    const std::string_view all(reinterpret_cast<const char*>(data), size);
    if (size >= 4 && all.substr(0, 4) == std::string_view("PK\x03\x04", 4)) {
        require_read(outcome, vault::read_zipped_export(all), since);
        return 0;
    }
    if (!platform::is_utf8(all)) {
        const auto* failed = std::get_if<transfer::ReadOutcome::Failed>(&outcome.value);
        require(failed != nullptr && failed->error == vault::ImportError::Unrecognized);
        return 0;
    }
    std::string_view text = all;
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
    }
    if (vault::probe_backup_format(text)) {
        require(std::holds_alternative<transfer::ReadOutcome::Backup>(outcome.value));
        return 0;
    }
    std::size_t first = 0;
    while (first < text.size() && is_json_space(text[first])) {
        ++first;
    }
    if (first < text.size() && text[first] == '{') {
        require_read(outcome, vault::import_exported_json(text), since);
    } else {
        require_read(outcome, vault::import_generic_csv(text), since);
    }
    return 0;
}
