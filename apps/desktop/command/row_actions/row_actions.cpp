/*
 * Decides which buttons the strip under the list shows for the present scope, selection and row,
 * and carries out a click on them. `row_actions` builds the state from the window and the
 * callbacks in `StripSources`; the strip hands back a button's id, and `click_strip_button` maps
 * it to a callout. The ids are the only link between the two, so a button added in one needs its
 * branch in the other. The window can change between drawing and clicking, so a click looks up the
 * selected row again.
 */
#include "command/row_actions/row_actions.h"

#include "base/i18n/translate.h"
#include "command/details/fields/revealed.h"
#include "command/details/fields/summary_rows.h"
#include "command/row_actions/row_action_runner.h"

namespace vorlamen::command {

namespace {

QString text_of(i18n::TextKey key) {
    return QString::fromStdString(i18n::translate(key));
}

}  // namespace

// Walks the rows, not the set, which gives row order and leaves out selected ids that no row
// shows. The pointers are borrowed from the list and must not be kept once it is replaced.
std::vector<const ListEntry*> selected_entries(const CommandWindow& window) {
    std::vector<const ListEntry*> out;
    if (window.multi_selection.empty()) {
        return out;
    }
    const std::size_t rows = window_rows(window).size();
    for (std::size_t i = 0; i < rows; ++i) {
        const ListEntry* entry = row_entry(window, i);
        if (entry != nullptr && window.multi_selection.contains(entry->id)) {
            out.push_back(entry);
        }
    }
    return out;
}

// Null when two or more entries are selected, as no single one is then meant; a multi-selection of
// one still yields the entry of the selected row, which may be a different one.
const ListEntry* selected_entry(const CommandWindow& window) {
    if (window.scope == ListScope::Trash || selected_entries(window).size() > 1) {
        return nullptr;
    }
    return row_entry(window, clamped_selection(window));
}

QString fill_button_label(const std::optional<FillAction>& action, const ListEntry& entry) {
    // Only the copy label names a field, and so needs the entry; the other kinds, and no action at
    // all, take their label from the key alone.
    if (action && action->kind == FillKind::CopyMainField) {
        const auto field = static_cast<details::DetailField>(entry.main_field);
        return QString::fromStdString(details::copy_label(details::field_label(field)));
    }
    const std::string_view key = fill_label_key(action);
    return QString::fromStdString(i18n::translate_text_key(key));
}

StripState row_actions(const CommandWindow& window, const StripSources& sources) {
    StripState strip;
    // The two further menu kinds count as the app menu too, so its button stays pressed while one
    // of them is open.
    const bool app_open = window.open_menu && (*window.open_menu == CommandMenuKind::App ||
                                               *window.open_menu == CommandMenuKind::LearnMore ||
                                               *window.open_menu == CommandMenuKind::Transfer);
    // Has to stay first: the strip puts its stretch after the first button, and `count_at` below
    // counts this one.
    strip.buttons.push_back({"app-menu", text_of("command.appMenu"), {}, app_open});
    const std::span<const ListRow> rows = window_rows(window);
    if (rows.empty()) {
        return strip;
    }
    const std::size_t at = clamped_selection(window);
    const ListEntry* entry = row_entry(window, at);
    if (window.scope == ListScope::Trash) {
        // An entry whose owner is deleted can be duplicated without the right to manage it, and
        // then gets this button alone. Deleting for good needs that right and is never offered for
        // kind 5, the account's own key.
        if (entry != nullptr && (entry->owner_deleted || entry->can_manage)) {
            strip.buttons.push_back(
                {"restore",
                 entry->owner_deleted ? text_of("sharing.duplicate") : text_of("trash.restore"),
                 {QStringLiteral("↵")},
                 false});
            if (entry->can_manage && entry->kind != 5) {
                strip.buttons.push_back(
                    {"delete-forever", text_of("trash.deleteForever"), sources.delete_keys, false});
            }
        }
    } else if (const std::vector<const ListEntry*> many = selected_entries(window);
               many.size() >= 2) {
        // Only the app menu is in the list so far, so this is 1 and the count lands before the
        // archive button.
        strip.count_at = strip.buttons.size();
        strip.count_text = QString::fromStdString(
            i18n::translate("command.selectedCount", {{"count", std::to_string(many.size())}}));
        strip.buttons.push_back({"archive-many",
                                 window.scope == ListScope::Archived ? text_of("details.restore")
                                                                     : text_of("details.archive"),
                                 sources.toggle_archive_keys, false});
        strip.buttons.push_back(
            {"trash-many", text_of("trash.moveTo"), sources.delete_keys, false});
        strip.buttons.push_back({"many-more-actions", text_of("command.moreActions"),
                                 sources.open_actions_keys,
                                 window.open_menu == CommandMenuKind::Bulk});
    } else if (entry != nullptr && window.entries != nullptr) {
        const std::optional<std::size_t> index = window.entries->index_of(entry->id);
        std::optional<FillAction> action;
        // The callback may be unset and the entry may be missing from the window's list; the
        // button is still shown then, labelled for no action.
        if (index && sources.fill_action) {
            action = sources.fill_action(*index);
        }
        // Kept with the strip so that a click runs the entry its label was made for, even if the
        // selection has moved since.
        strip.fill_entry = index;
        strip.buttons.push_back(
            {"fill", fill_button_label(action, *entry), {QStringLiteral("↵")}, false});
        strip.buttons.push_back(
            {"details", text_of("command.details"), {QStringLiteral("→")}, false});
        if (sources.offers_item_action && sources.offers_item_action(*entry)) {
            strip.buttons.push_back({"more-actions", text_of("command.moreActions"),
                                     sources.open_actions_keys,
                                     window.open_menu == CommandMenuKind::Item});
        }
        return strip;
    }
    // Reached from the trash and bulk branches and by rows without an entry, while an ordinary
    // entry has returned above. Indexing `rows` relies on the early return for an empty list.
    if (rows[at].quick_action) {
        strip.buttons.push_back(
            {"run-action", text_of("command.open"), {QStringLiteral("↵")}, false});
    }
    return strip;
}

void click_strip_button(CommandWindow& window, ListHost& host, const StripState& strip,
                        std::string_view id, bool keyboard) {
    ListCallouts& callouts = host.callouts();
    const ListEntry* selected = row_entry(window, clamped_selection(window));
    if (id == "app-menu") {
        callouts.show_menu(window, CommandMenuKind::App, keyboard);
    } else if (id == "restore") {
        if (selected != nullptr) {
            callouts.restore_from_trash_or_duplicate(window, *selected);
        }
    } else if (id == "delete-forever") {
        if (selected != nullptr) {
            callouts.ask_delete_for_good(window, selected->id);
        }
    } else if (id == "archive-many") {
        // The targets are worked out at the click, so they follow the selection as it is now and
        // fall back to the selected row if the multi-selection is gone.
        callouts.toggle_archive(window, action_targets(window));
    } else if (id == "trash-many") {
        (void)trash_selected(window, host, TrashRequest{std::nullopt, true});
    } else if (id == "many-more-actions") {
        callouts.open_bulk_menu(window, keyboard);
    } else if (id == "fill") {
        // The index was stored when the strip was built; the list may have been dropped or become
        // shorter since, and the click then does nothing.
        if (strip.fill_entry && window.entries != nullptr &&
            *strip.fill_entry < window.entries->size()) {
            callouts.run_fill_action(window, (*window.entries)[*strip.fill_entry]);
        }
    } else if (id == "details") {
        if (selected != nullptr) {
            callouts.open_selected_row(window);
        }
    } else if (id == "more-actions") {
        callouts.open_item_menu(window, keyboard);
    } else if (id == "run-action") {
        const std::span<const ListRow> rows = window_rows(window);
        const std::size_t at = clamped_selection(window);
        // Tested again because the rows may have changed since the button was drawn: the list can
        // be empty now, or the row may no longer be a quick action.
        if (at < rows.size() && rows[at].quick_action) {
            callouts.open_quick_view(window, rows[at].action);
        }
    }
}

}  // namespace vorlamen::command
