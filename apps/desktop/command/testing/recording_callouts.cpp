#include "command/testing/recording_callouts.h"

namespace vorlamen::command::testing {

namespace {

std::string title_of(const CommandWindow& window, const vault::ItemId& id) {
    if (window.entries == nullptr) {
        return "?";
    }
    const std::optional<std::size_t> index = window.entries->index_of(id);
    return index ? std::string((*window.entries)[*index].title) : "?";
}

std::string number(auto value) {
    return std::to_string(static_cast<int>(value));
}

}  // namespace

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

void RecordingCallouts::run_bulk_action(CommandWindow&, ItemAction action,
                                        std::span<const vault::ItemId> ids) {
    calls.push_back("bulk " + number(action) + " " + std::to_string(ids.size()));
}

}  // namespace vorlamen::command::testing
