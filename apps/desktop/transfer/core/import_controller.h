#pragma once

// The import window's step machine without Qt. Every click and every task's result is one call
// here; a call that starts work returns what the work needs, and the caller (the Qt view) runs it
// off the main thread and hands the result back. Texts are translated when a step is entered.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "sync/client/client_error.h"
#include "sync/keys/circle_entries.h"
#include "transfer/core/import_reading.h"
#include "transfer/core/import_steps.h"

namespace vorlamen::transfer {

// The spaces offered as destination, in stored order: those where the account is admin or owner
// with the space's current key; and the default, the first of them whose rule says so.
struct OfferedSpaces {
    std::vector<SpaceChoice> spaces;
    std::optional<vault::IdBytes> default_target;
};
[[nodiscard]] OfferedSpaces offered_spaces(const std::vector<sync::SpaceEntry>& stored);

// `one_key` with {count} for exactly 1, else `many_key` (0 included); digits never grouped.
[[nodiscard]] std::string plural_text(std::uint64_t count, std::string_view one_key,
                                      std::string_view many_key);

// One row of the preview's counts: a kind and how many new items have it.
struct KindCount {
    vault::ContentKind kind;
    std::uint64_t count;
    friend bool operator==(const KindCount&, const KindCount&) = default;
};
// The kinds in the preview's order (account codes have no row), those with no item skipped.
[[nodiscard]] std::vector<KindCount> kind_count_rows(const std::vector<vault::Item>& items);

// What a backup opening needs: a copy of the file's bytes (wiped with it) and the path.
struct OpenRequest {
    std::filesystem::path path;
    vault::SecretBytes data;
};

// What the duplicate check needs.
struct CheckRequest {
    std::filesystem::path path;
    vault::ImportResult imported;
};

// What the import run needs, taken out of the preview.
struct RunRequest {
    std::vector<vault::Item> items;
    std::optional<vault::IdBytes> target;
    std::optional<std::filesystem::path> export_path;  // none for the own backup
    vault::ImportFormat format = vault::ImportFormat::Csv;
    std::uint64_t total = 0;
};

class ImportController {
  public:
    explicit ImportController(OfferedSpaces offered = {});

    [[nodiscard]] const ImportWindowState& state() const noexcept { return state_; }

    // "choose-file": true when a choice starts (not busy): busy, Choose without a message.
    bool begin_choice();
    // The dialog gave no path.
    void choice_cancelled();
    // `path` is about to be read (after the dialog, or handed in): busy, Choose without message.
    void begin_read(std::filesystem::path path);
    // The read's outcome. Parsed hands back what the duplicate check reads (busy stays set).
    [[nodiscard]] std::optional<CheckRequest> apply_read_outcome(ReadOutcome outcome);

    // "open-backup" or Enter: in Password, not busy, with a password typed: busy, and a copy of
    // the file for the opening.
    [[nodiscard]] std::optional<OpenRequest> begin_open_backup(bool password_empty);
    // The opening's result: a failure keeps the file and shows the kind under the field; the items
    // go on to the duplicate check (busy stays set).
    [[nodiscard]] std::optional<CheckRequest> apply_backup_opened(
        std::expected<vault::ImportResult, vault::ImportError> opened);

    // The duplicate check found no open vault: Choose with "errors.internal".
    void no_open_vault();
    // The duplicate check's result: Preview, or Choose with "errors.internal". True when it failed
    // with an error worth a log line (not the vault being locked or closed meanwhile).
    bool apply_duplicate_check(std::expected<ImportPreview, sync::ClientError> checked);

    // "cancel" in Password or Preview: Choose without a message; the menu closes.
    void back_to_start();

    // The target picker and its menu.
    void toggle_target_menu();
    void pick_target(std::size_t index);
    bool highlight_target(std::size_t index);
    void close_target_menu();

    // "import": in Preview with at least one item, the preview is taken out for the run and the
    // step becomes Importing.
    [[nodiscard]] std::optional<RunRequest> start_import();
    // A batch ending at `done` was saved.
    void show_import_progress(std::uint64_t done);
    // The run ended: without an error the Icons step, with one Choose with "errors.internal".
    void finish_import(bool failed, std::optional<std::filesystem::path> export_path,
                       std::uint64_t total);
    // The icon fetcher's progress (none: idle), only in the Icons step.
    void update_icon_step(const std::optional<std::pair<std::uint64_t, std::uint64_t>>& progress);
    // The path "delete-export" removes, in Done with one.
    [[nodiscard]] std::optional<std::filesystem::path> export_to_delete() const;
    void apply_delete(bool deleted);

    // Escape: closes the menu when open; else whether the window may close (not busy, not while
    // importing or fetching icons).
    [[nodiscard]] bool dismiss();

    // The label of the current destination: "form.personal" or the space's name.
    [[nodiscard]] std::string target_label() const;

  private:
    ImportWindowState state_;
    std::filesystem::path reading_;  // the path being read
    std::string file_name_;          // of the preview that started the run
};

}  // namespace vorlamen::transfer
