/*
 * Moves the import window from step to step, holding the current one as a variant in
 * state_.step.value. The usual path is Choose, Password for an own backup, Preview, Importing,
 * Icons, Done; failures before Done lead back to Choose, except a failed opening, which stays in
 * Password. The busy flag spans choosing, reading, opening and the duplicate check, across several
 * calls. Since the step can change while a task runs, methods that take a late result first ask
 * whether the step they belong to is still there.
 */
#include "transfer/core/import_controller.h"

#include <array>
#include <variant>

#include "base/i18n/translate.h"
#include "transfer/core/import_checks.h"

namespace vorlamen::transfer {
namespace {

// The kinds with a row in the preview, in its order.
constexpr std::array<vault::ContentKind, 6> preview_kinds{
    vault::ContentKind::Login,    vault::ContentKind::SecureNote, vault::ContentKind::CreditCard,
    vault::ContentKind::Identity, vault::ContentKind::ApiKey,     vault::ContentKind::Wifi};

}  // namespace

OfferedSpaces offered_spaces(const std::vector<sync::SpaceEntry>& stored) {
    OfferedSpaces offered;
    for (const auto& space : stored) {
        // A space without can_manage_keys is passed over before its default rule is read, so it
        // can never become the preselected target.
        if (!space.can_manage_keys) {
            continue;
        }
        offered.spaces.push_back({space.id, space.name});
        if (space.default_to_space && !offered.default_target) {
            offered.default_target = space.id;
        }
    }
    return offered;
}

std::string plural_text(std::uint64_t count, std::string_view one_key, std::string_view many_key) {
    const std::string digits = std::to_string(count);
    const std::string text = i18n::translate_text_key(count == 1 ? one_key : many_key);
    const i18n::NamedValue values[] = {{"count", digits}};
    return i18n::fill_placeholders(text, values);
}

// Goes through the items once per kind, which gives the rows the fixed order of preview_kinds
// whatever the order in the file.
std::vector<KindCount> kind_count_rows(const std::vector<vault::Item>& items) {
    std::vector<KindCount> rows;
    for (const auto kind : preview_kinds) {
        std::uint64_t count = 0;
        for (const auto& item : items) {
            count += item.content.kind() == kind ? 1 : 0;
        }
        if (count > 0) {
            rows.push_back({kind, count});
        }
    }
    return rows;
}

ImportController::ImportController(OfferedSpaces offered) {
    state_.spaces = std::move(offered.spaces);
    state_.target = offered.default_target;
}

bool ImportController::begin_choice() {
    if (state_.busy) {
        return false;
    }
    state_.busy = true;
    state_.step.value = ImportStep::Choose{};
    return true;
}

void ImportController::choice_cancelled() {
    state_.busy = false;
}

// Does not test busy, because after the dialog begin_choice has already set it; a path handed in
// directly sets it here.
void ImportController::begin_read(std::filesystem::path path) {
    state_.busy = true;
    state_.step.value = ImportStep::Choose{};
    reading_ = std::move(path);
}

std::optional<CheckRequest> ImportController::apply_read_outcome(ReadOutcome outcome) {
    if (auto* parsed = std::get_if<ReadOutcome::Parsed>(&outcome.value)) {
        // The exchange leaves reading_ empty, so no path lingers once the read is over.
        return CheckRequest{std::exchange(reading_, {}), std::move(parsed->result)};
    }
    state_.busy = false;
    if (auto* backup = std::get_if<ReadOutcome::Backup>(&outcome.value)) {
        state_.step.value =
            ImportStep::Password{std::exchange(reading_, {}), std::move(backup->data), {}};
        return std::nullopt;
    }
    reading_.clear();
    // Parsed and Backup have returned by now, so this takes Failed; std::get would throw on any
    // other alternative.
    const auto error = std::get<ReadOutcome::Failed>(outcome.value).error;
    state_.step.value = ImportStep::Choose{i18n::translate_text_key(import_error_text_key(error))};
    return std::nullopt;
}

std::optional<OpenRequest> ImportController::begin_open_backup(bool password_empty) {
    auto* step = std::get_if<ImportStep::Password>(&state_.step.value);
    if (step == nullptr || state_.busy || password_empty) {
        return std::nullopt;
    }
    state_.busy = true;
    // The step keeps its own bytes, so after a wrong password the user can try again without the
    // file being read a second time.
    return OpenRequest{step->path, vault::SecretBytes(step->data.span())};
}

std::optional<CheckRequest> ImportController::apply_backup_opened(
    std::expected<vault::ImportResult, vault::ImportError> opened) {
    // Looked up afresh, as back_to_start may have replaced the step while the opening ran.
    auto* step = std::get_if<ImportStep::Password>(&state_.step.value);
    if (!opened) {
        state_.busy = false;
        if (step != nullptr) {
            step->error = i18n::translate_text_key(import_error_text_key(opened.error()));
        }
        return std::nullopt;
    }
    if (step == nullptr) {
        // Left meanwhile ("cancel"); the items are dropped, and wiped with them.
        state_.busy = false;
        return std::nullopt;
    }
    // The path is copied and the step stays Password, so the window keeps showing it until the
    // duplicate check's result replaces it.
    return CheckRequest{step->path, std::move(*opened)};
}

void ImportController::no_open_vault() {
    state_.busy = false;
    state_.step.value = ImportStep::Choose{i18n::translate("errors.internal")};
}

bool ImportController::apply_duplicate_check(
    std::expected<ImportPreview, sync::ClientError> checked) {
    state_.busy = false;
    if (!checked) {
        state_.step.value = ImportStep::Choose{i18n::translate("errors.internal")};
        // The user sees the same text for every failure; only the return value tells a vault that
        // was closed or locked from an error to log.
        return !is_no_open_vault(checked.error());
    }
    state_.menu_open = false;
    state_.menu_highlight.reset();
    state_.step.value = std::move(*checked);
    return false;
}

// Leaves busy as it is: an opening still under way keeps it set, which stops a new choice until
// apply_backup_opened has received and dropped the result.
void ImportController::back_to_start() {
    state_.menu_open = false;
    state_.menu_highlight.reset();
    state_.step.value = ImportStep::Choose{};
}

void ImportController::toggle_target_menu() {
    state_.menu_open = !state_.menu_open;
    state_.menu_highlight.reset();
}

void ImportController::pick_target(std::size_t index) {
    // Row 0 is the personal vault and the spaces follow from 1. With two spaces, index 1 picks
    // spaces[0], index 2 picks spaces[1], and 0 or anything above 2 clears the target.
    if (index >= 1 && index <= state_.spaces.size()) {
        state_.target = state_.spaces[index - 1].id;
    } else {
        state_.target.reset();
    }
    state_.menu_open = false;
    state_.menu_highlight.reset();
}

// False means the row was already highlighted and nothing changed.
bool ImportController::highlight_target(std::size_t index) {
    if (state_.menu_highlight == index) {
        return false;
    }
    state_.menu_highlight = index;
    return true;
}

void ImportController::close_target_menu() {
    state_.menu_open = false;
}

std::optional<RunRequest> ImportController::start_import() {
    auto* preview = std::get_if<ImportStep::Preview>(&state_.step.value);
    if (preview == nullptr || preview->items.empty()) {
        return std::nullopt;
    }
    RunRequest run;
    // Must be read before the items are moved out on the next line, which leaves the preview's
    // list without them.
    run.total = preview->items.size();
    run.items = std::move(preview->items);
    run.target = state_.target;
    run.format = preview->format;
    if (preview->format != vault::ImportFormat::OwnBackup) {
        run.export_path = preview->path;
    }
    file_name_ = preview->file_name;
    state_.menu_open = false;
    state_.menu_highlight.reset();
    // This assignment destroys the preview that `preview` points to, so everything needed from it
    // has to be taken beforehand. The file name goes into file_name_ because the Icons step shows
    // it again after Importing is gone.
    state_.step.value = ImportStep::Importing{file_name_, 0, run.total};
    return run;
}

void ImportController::show_import_progress(std::uint64_t done) {
    // Progress that arrives after the run has left Importing is ignored.
    if (auto* importing = std::get_if<ImportStep::Importing>(&state_.step.value)) {
        importing->done = done;
    }
}

void ImportController::finish_import(bool failed, std::optional<std::filesystem::path> export_path,
                                     std::uint64_t total) {
    if (failed) {
        state_.step.value = ImportStep::Choose{i18n::translate("errors.internal")};
        return;
    }
    state_.step.value = ImportStep::Icons{std::move(export_path), file_name_, total, 0, 0};
}

void ImportController::update_icon_step(
    const std::optional<std::pair<std::uint64_t, std::uint64_t>>& progress) {
    auto* icons = std::get_if<ImportStep::Icons>(&state_.step.value);
    if (icons == nullptr) {
        return;
    }
    if (progress) {
        icons->icons_done = progress->first;
        icons->icons_total = progress->second;
        return;
    }
    // The new step is built completely from `icons` before the assignment destroys it, so moving
    // the path out of the old step is sound. An idle fetcher ends the step even if no progress was
    // ever reported.
    state_.step.value =
        ImportStep::Done{std::move(icons->export_path), DeleteStatus::NotDeleted, icons->imported};
}

std::optional<std::filesystem::path> ImportController::export_to_delete() const {
    const auto* done = std::get_if<ImportStep::Done>(&state_.step.value);
    if (done == nullptr) {
        return std::nullopt;
    }
    return done->export_path;
}

void ImportController::apply_delete(bool deleted) {
    if (auto* done = std::get_if<ImportStep::Done>(&state_.step.value)) {
        done->delete_status = deleted ? DeleteStatus::Deleted : DeleteStatus::DeleteFailed;
    }
}

// With the menu open, the first call only closes it and answers false; a second call decides about
// the window.
bool ImportController::dismiss() {
    if (state_.menu_open) {
        state_.menu_open = false;
        return false;
    }
    // Importing and Icons need a test of their own, because busy was already cleared when the
    // duplicate check ended.
    const bool running = std::holds_alternative<ImportStep::Importing>(state_.step.value) ||
                         std::holds_alternative<ImportStep::Icons>(state_.step.value);
    return !state_.busy && !running;
}

std::string ImportController::target_label() const {
    // The target is stored as an id, so its name is looked up on each call; without a target, or
    // with an id not in the list, the personal label is used.
    if (state_.target) {
        for (const auto& space : state_.spaces) {
            if (space.id == *state_.target) {
                return space.name;
            }
        }
    }
    return i18n::translate("form.personal");
}

}  // namespace vorlamen::transfer
