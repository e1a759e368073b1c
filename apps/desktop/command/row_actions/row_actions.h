#pragma once

// What the strip under the list shows: the app menu, then the trash bar, the bulk bar, the
// selected entry's buttons or the quick action's, each with the keys that do the same. Worked
// out when what it shows may change, never per paint, for the selected entry only.

#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "command/command_window.h"
#include "command/list/list_selection.h"
#include "command/list_math/fill_rules.h"

namespace vorlamen::command {

// One button of the strip: its element id, label, key caps and whether it looks pressed.
struct StripButton {
    std::string id;
    QString label;
    QStringList keys;
    bool pressed = false;
    friend bool operator==(const StripButton&, const StripButton&) = default;
};

struct StripState {
    std::vector<StripButton> buttons;
    // The bulk bar's "%{count} selected", before its buttons.
    std::optional<QString> count_text;
    // Where the count text goes among the buttons.
    std::size_t count_at = 0;
    // The entry the "fill" button runs: the one of this refresh.
    std::optional<std::size_t> fill_entry;
    friend bool operator==(const StripState&, const StripState&) = default;
};

// What the strip asks beyond the window's record, each for the selected entry only.
struct StripSources {
    // The entry's offer now.
    std::function<std::optional<FillAction>(std::size_t entry_index)> fill_action;
    // Whether the entry's item menu offers anything.
    std::function<bool(const ListEntry&)> offers_item_action;
    // Key caps of the bindings in "CommandWindow".
    QStringList toggle_archive_keys;
    QStringList delete_keys;
    QStringList open_actions_keys;
};

// The entries of the multi-selection that show, in row order.
[[nodiscard]] std::vector<const ListEntry*> selected_entries(const CommandWindow& window);
// The selected row's entry outside the trash while at most one entry is multi-selected.
[[nodiscard]] const ListEntry* selected_entry(const CommandWindow& window);

// The main action's label: by the offer's kind, "Copy <field>" for the copy, "Fill" for none.
[[nodiscard]] QString fill_button_label(const std::optional<FillAction>& action,
                                        const ListEntry& entry);

// The strip of `window` now.
[[nodiscard]] StripState row_actions(const CommandWindow& window, const StripSources& sources);

// A click on button `id` of `strip` (the strip last shown); `keyboard` when a key press made it.
// "fill" runs the entry of that strip; "details" opens the entry selected now.
void click_strip_button(CommandWindow& window, ListHost& host, const StripState& strip,
                        std::string_view id, bool keyboard);

}  // namespace vorlamen::command
