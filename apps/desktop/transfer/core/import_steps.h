#pragma once

// The import window's state without Qt: its steps, each with what it shows, and the fields the
// window keeps across them. The view draws from this and the controller changes it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "vault/base/secret.h"
#include "vault/base/transcript.h"
#include "vault/item/item.h"
#include "vault/transfer/import_result.h"

namespace vorlamen::transfer {

// One space offered as the import's destination.
struct SpaceChoice {
    vault::IdBytes id{};
    std::string name;
    friend bool operator==(const SpaceChoice&, const SpaceChoice&) = default;
};

// Whether the plaintext export the import came from was removed. Never renumber.
enum class DeleteStatus : std::uint8_t { NotDeleted = 0, Deleted = 1, DeleteFailed = 2 };

// What the duplicate check hands to the preview: the accepted items in file order and the counts
// shown beside them.
struct ImportPreview {
    std::filesystem::path path;
    std::vector<vault::Item> items;
    std::string file_name;  // the path's last part; empty when it has none
    std::uint64_t passkeys = 0;
    std::uint64_t duplicates = 0;
    std::uint64_t archived = 0;
    std::uint64_t skipped_rows = 0;
    // Named columns of a CSV file the reader took nothing from.
    std::uint64_t ignored_columns = 0;
    std::uint64_t attachments = 0;
    std::uint64_t unsupported_passkeys = 0;
    vault::ImportFormat format = vault::ImportFormat::Csv;
};

struct ImportStep {
    struct Choose {
        std::optional<std::string> message;  // an error under the list of sources
    };
    struct Password {
        std::filesystem::path path;
        vault::SecretBytes data;  // the backup's bytes, wiped with the step
        std::optional<std::string> error;
    };
    using Preview = ImportPreview;
    struct Importing {
        std::string file_name;
        std::uint64_t done = 0;
        std::uint64_t total = 0;
    };
    struct Icons {
        std::optional<std::filesystem::path> export_path;
        std::string file_name;
        std::uint64_t imported = 0;
        std::uint64_t icons_done = 0;
        std::uint64_t icons_total = 0;  // 0 until the icon fetcher reports its sites
    };
    struct Done {
        std::optional<std::filesystem::path> export_path;  // none after the own backup
        DeleteStatus delete_status = DeleteStatus::NotDeleted;
        std::uint64_t imported = 0;
    };
    std::variant<Choose, Password, Preview, Importing, Icons, Done> value;
};

// The window's fields; `spaces` and the default `target` are fixed when the window opens.
struct ImportWindowState {
    std::optional<std::size_t> menu_highlight;
    std::vector<SpaceChoice> spaces;
    ImportStep step{ImportStep::Choose{}};
    bool busy = false;
    std::optional<vault::IdBytes> target;  // none: the personal vault
    bool menu_open = false;
};

}  // namespace vorlamen::transfer
