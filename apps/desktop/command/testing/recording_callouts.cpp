/*
 * Writes one line into `calls` for each action asked of it and carries none of them out, so the
 * window stays as the test set it. Ids and indexes are turned into titles through the window's
 * entries at the moment of the call, which keeps expected lines readable. The two queries, for an
 * entry's menu subject and for the selection's summary, answer without leaving a line.
 */
#include "command/testing/recording_callouts.h"

namespace vorlamen::command::testing {

namespace {

// "?" stands both for a window without entries and for an id its list does not hold, so a call is
// still recorded in either case.
std::string title_of(const CommandWindow& window, const vault::ItemId& id) {
    if (window.entries == nullptr) {
        return "?";
    }
    const std::optional<std::size_t> index = window.entries->index_of(id);
    return index ? std::string((*window.entries)[*index].title) : "?";
}

// Puts a space before each title, so callers add none after their verb: "trash" with the entries
// Bank and Mail becomes "trash Bank Mail", and an empty span leaves just "trash". An index past
// the end, or a window without entries, gives " ?" for that position, so the number of titles
// still matches the number of indexes.
std::string titles_of(const CommandWindow& window, std::span<const std::size_t> entries) {
    std::string out;
    for (const std::size_t index : entries) {
        out += " ";
        out += window.entries != nullptr && index < window.entries->size()
                   ? std::string((*window.entries)[index].title)
                   : "?";
    }
    return out;
}

// The cast lets scoped enums through, which `std::to_string` would not accept; a value of 2 is
// written as "2".
std::string number(auto value) {
    return std::to_string(static_cast<int>(value));
}

}  // namespace

// The title comes from the entry passed in, so this works even when the window has no entries.
void RecordingCallouts::run_fill_action(CommandWindow&, const ListEntry& entry) {
    calls.push_back("fill " + std::string(entry.title));
}

void RecordingCallouts::restore_from_trash_or_duplicate(CommandWindow&, const ListEntry& entry) {
    calls.push_back("restore " + std::string(entry.title));
}

void RecordingCallouts::open_quick_view(CommandWindow&, QuickAction action) {
    calls.push_back("quick " + number(action));
}

void RecordingCallouts::open_item(CommandWindow& window, const vault::ItemId& id) {
    calls.push_back("open " + title_of(window, id));
}

void RecordingCallouts::open_selected_row(CommandWindow& window) {
    // The selection is clamped before the row is looked up. "-" means there was no entry at that
    // row, distinct from the "?" of a failed id lookup.
    const ListEntry* entry = row_entry(window, clamped_selection(window));
    calls.push_back("open selected " + (entry != nullptr ? std::string(entry->title) : "-"));
}

void RecordingCallouts::copy_entry_code(CommandWindow& window, const vault::ItemId& id) {
    calls.push_back("code " + title_of(window, id));
}

void RecordingCallouts::show_menu(CommandWindow&, CommandMenuKind kind, bool keyboard) {
    calls.push_back("menu " + number(kind) + (keyboard ? " keyboard" : ""));
}

void RecordingCallouts::run_item_action(CommandWindow& window, ItemAction action,
                                        const vault::ItemId& id) {
    calls.push_back("item " + number(action) + " " + title_of(window, id));
}

std::optional<ItemMenuSubject> RecordingCallouts::item_subject(CommandWindow&,
                                                               const ListEntry& entry) {
    ItemMenuSubject subject;
    subject.item_id = entry.id;
    subject.flags.trashed = entry.trashed ? 1 : 0;
    subject.flags.archived = entry.archived ? 1 : 0;
    subject.flags.favorite = entry.favorite ? 1 : 0;
    // Manage wins over edit: an entry with both marks gives 2, one with edit alone gives 1, one
    // with neither gives 0.
    subject.flags.access = entry.can_manage ? 2 : entry.can_edit ? 1 : 0;
    // The same for each entry; no field of the entry changes it.
    subject.flags.move_rule = 0;
    subject.flags.kind = entry.kind;
    return subject;
}

void RecordingCallouts::save_site_and_fill(CommandWindow& window, const vault::ItemId& id,
                                           const vault::Url& page) {
    calls.push_back("save site " + title_of(window, id) + " " + page.href());
}

void RecordingCallouts::edit_item(CommandWindow& window, const vault::ItemId& id) {
    calls.push_back("edit " + title_of(window, id));
}

void RecordingCallouts::toggle_favorite(CommandWindow& window, const vault::ItemId& id) {
    calls.push_back("favorite " + title_of(window, id));
}

void RecordingCallouts::open_item_share(CommandWindow& window, const vault::ItemId& id) {
    calls.push_back("share " + title_of(window, id));
}

void RecordingCallouts::open_move_to_space(CommandWindow& window, const vault::ItemId& id,
                                           std::shared_ptr<const IconImage>) {
    // The icon is left out of the line, so a null icon and a real one record the same text.
    calls.push_back("move " + title_of(window, id));
}

void RecordingCallouts::open_history(CommandWindow& window, const vault::ItemId& id,
                                     std::shared_ptr<const IconImage>, bool may_edit) {
    calls.push_back("history " + title_of(window, id) + (may_edit ? " editable" : ""));
}

void RecordingCallouts::toggle_archive(CommandWindow& window,
                                       std::span<const std::size_t> entries) {
    // No space after the verb, as `titles_of` begins each title with one.
    calls.push_back("archive" + titles_of(window, entries));
}

void RecordingCallouts::ask_trash(CommandWindow& window, std::span<const std::size_t> entries) {
    calls.push_back("trash" + titles_of(window, entries));
}

void RecordingCallouts::restore_item_from_trash(CommandWindow& window, const vault::ItemId& id) {
    // The word "item" keeps this line apart from the "restore <title>" of
    // `restore_from_trash_or_duplicate`, so a test sees which way a restore came.
    calls.push_back("restore item " + title_of(window, id));
}

void RecordingCallouts::ask_delete_for_good(CommandWindow& window, const vault::ItemId& id) {
    calls.push_back("delete " + title_of(window, id));
}

void RecordingCallouts::open_item_menu(CommandWindow&, bool keyboard) {
    // The `std::string` is needed: two character pointers cannot be added.
    calls.push_back(std::string("item menu") + (keyboard ? " keyboard" : ""));
}

void RecordingCallouts::open_bulk_menu(CommandWindow&, bool keyboard) {
    calls.push_back(std::string("bulk menu") + (keyboard ? " keyboard" : ""));
}

void RecordingCallouts::open_menu_target(CommandWindow&, MenuTarget target) {
    calls.push_back("target " + number(target));
}

std::optional<SelectionSummary> RecordingCallouts::selection_summary(CommandWindow&) {
    // Leaves `calls` alone, so asking any number of times does not disturb the expected lines.
    return summary;
}

void RecordingCallouts::open_bulk_edit(CommandWindow&, std::span<const vault::ItemId> ids) {
    // The ids are counted, not looked up or compared: three ids give "bulk edit 3", duplicates
    // included.
    calls.push_back("bulk edit " + std::to_string(ids.size()));
}

void RecordingCallouts::open_move_many(CommandWindow&, std::span<const vault::ItemId> ids) {
    calls.push_back("move many " + std::to_string(ids.size()));
}

void RecordingCallouts::favorite_many(CommandWindow&, std::span<const vault::ItemId> ids,
                                      bool favorite) {
    calls.push_back("favorite many " + std::to_string(ids.size()) + (favorite ? " on" : " off"));
}

}  // namespace vorlamen::command::testing
