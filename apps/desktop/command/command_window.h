#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <unordered_set>
#include <vector>

#include "base/globals/created_spaces.h"
#include "command/child_view.h"
#include "command/details/model/details_model.h"
#include "command/entries/entry_list.h"
#include "command/entries/labels.h"
#include "command/entries/list_entry.h"
#include "command/entries/picker.h"
#include "command/entries/reload.h"
#include "command/entries/sections.h"
#include "command/list/item_action.h"
#include "command/list_math/bulk_action_list.h"
#include "command/list_math/list_layout.h"
#include "command/notices/home_notices.h"
#include "framework/foreground_task.h"
#include "framework/scheduler.h"
#include "session/backup/backup_texts.h"
#include "shared/requests/lock_view.h"
#include "vault/base/item_id.h"
#include "vault/base/secret.h"
#include "vault/store/vault_store.h"

namespace vorlamen::framework {
class AppContext;
}

namespace vorlamen::command {

class CommandWindowView;
class MoveJob;

using Instant = framework::Scheduler::Clock::time_point;

// How long the window must have been away before it starts afresh.
inline constexpr std::chrono::seconds absence_reset_after{90};
// How long the copied mark stays after the last copy.
inline constexpr std::chrono::seconds copied_mark_duration{2};

// The one-time code a row shows, wiped when replaced and on lock.
struct RowCode {
    vault::SecretString code;
    Instant expiry;
    std::uint32_t period = 0;
};

// Which items a pending trash confirmation names, and the title of the first.
struct TrashPrompt {
    std::vector<vault::ItemId> ids;
    QString title;
};

// A pending delete-for-good confirmation.
struct PurgePrompt {
    vault::ItemId id;
    QString title;
};

// Which row shows the copied feedback: a field's value or a one-time code was copied.
struct CopiedMark {
    enum class What : std::uint8_t { Field = 0, Code = 1 };
    What what = What::Field;
    vault::ItemId item;
    friend bool operator==(const CopiedMark&, const CopiedMark&) = default;
};

// The command menus. Values are stored with the menu state; never renumber.
enum class CommandMenuKind : std::uint8_t {
    App = 0,
    LearnMore = 1,
    Transfer = 2,
    Scope = 3,
    Item = 4,
    Bulk = 5
};

// The list's scroll: a positive offset (0 at the top), the viewport's height last laid out (0
// before the first layout) and the measured height of the home-notices block.
struct ListScroll {
    double offset = 0.0;
    double viewport = 0.0;
    double notice_height = 0.0;
};

using ItemIdSet = std::unordered_set<vault::ItemId, vault::RandomlyKeyedHash>;

// What the reload remembers of the selection: an item, a quick action, or nothing.
struct RememberedRow {
    std::optional<vault::ItemId> item;
    std::optional<QuickAction> action;
};

// The command window's record: what it shows and the tasks it runs. The view owns it; every
// operation below runs on the main thread.
struct CommandWindow {
    // Opens the command window (the view that holds this record), records it as the command
    // window and lets `port` (may be null) show the lock screen. Callers first look for an
    // open one (`shell::command_window`). The window is owned by the caller.
    static CommandWindowView* open(framework::AppContext& context, LockScreenPort* port);

    // Reads the vault again (the locked branch while the session holds no vault), replaces the
    // entries, spaces, count, notices and icons, publishes `ReviewContextGlobal`, writes the
    // record of announced shares when it must (and notices the change), brings the scope in line
    // with the spaces, drops the row codes, rebuilds and restores the selection.
    // It runs at once, after a read running off the main thread, and replaces that read's
    // result and any read still waiting.
    void reload_vault_view(framework::AppContext& context);
    // The second half of the reload, on the main thread, with `read`'s result (a read older than
    // the one applied last is dropped): everything above after the read. A read that gives the
    // list, spaces and count the window holds rebuilds nothing and brings only the notices in
    // line. False when nothing the window shows changed.
    bool apply_vault_read(framework::AppContext& context, VaultRead read);
    // Rebuilds the sections, highlights and picker from the entries, the search, the pickers,
    // the scope and what the window was called up for. Reads no store.
    void refresh_entries(framework::AppContext& context);
    // The rebuild shown; null before the first.
    [[nodiscard]] const RebuildResult* rebuild() const noexcept {
        return rebuilds[shown_rebuild].get();
    }

    // Views shown in place of the list, at most one per kind, in kind order; the last is shown.
    std::vector<std::unique_ptr<ChildView>> child_views;
    // The lock view while the vault is locked.
    std::unique_ptr<LockView> lock_view;

    QString search_text;
    // The last reload's list; null before the first and while locked.
    std::shared_ptr<const EntryList> entries;
    std::vector<SpaceRef> spaces;
    std::size_t review_count = 0;
    // The items counted in `review_count`, sorted; the list counts those of its scope.
    std::vector<vault::ItemId> review_items;
    std::vector<ReceivedNotice> received_notices;
    IconImages icon_images;
    std::map<vault::ItemId, RowCode> row_codes;
    bool first_pull = false;

    ListScope scope = ListScope::All;
    // The space of the `OneSpace` scope.
    vault::IdBytes scope_space{};
    std::optional<std::uint8_t> kind_filter;
    std::vector<QString> tag_filters;
    std::optional<std::vector<PickerChoice>> picker;
    PickerChoice::Kind picker_kind = PickerChoice::Kind::Tag;
    std::size_t picker_highlight = 0;
    // Set when Escape closed the picker; cleared by a new search text and the absence reset.
    bool picker_dismissed = false;
    std::size_t selected_index = 0;
    // Where a shift range started, as a flat index.
    std::optional<std::size_t> range_anchor;
    // The items selected beside the selected row; ids, so that it survives rebuilds.
    ItemIdSet multi_selection;
    ListScroll list_scroll;
    // The list's geometry for the shown rebuild, laid out by the list view.
    ListLayout list_layout;
    std::vector<Notice> notices;
    std::optional<SpareKeyStatus> spare_key_status;

    // The rebuilds' results, used in turn: the one drawn and the one the next rebuild fills,
    // so that a keystroke reuses their buffers.
    std::array<std::unique_ptr<RebuildResult>, 2> rebuilds;
    std::size_t shown_rebuild = 0;
    // The folded labels the rebuild compares, for the locale they were made in.
    ListLabels labels;
    // The reload's memory of the rows it opened, shared with a read off the main thread.
    std::shared_ptr<ReloadSource> reload_source = std::make_shared<ReloadSource>();
    // The vault the list was last read from (compared only), and the number of that read.
    const void* listed_vault = nullptr;
    std::uint64_t applied_read = 0;
    // When the last read was applied: changes that follow within a frame wait for its end, or
    // for as long as that read took when it took longer, so that reads hold the vault at most
    // half the time while a sync writes to it.
    std::optional<framework::Scheduler::Clock::time_point> reloaded_at;
    framework::Scheduler::Clock::duration last_read_took{};
    framework::Scheduler::Clock::time_point read_started_at{};
    // The read running off the main thread, the wait for the frame's end, and whether a change
    // came in meanwhile (one more read follows them). Dropping either drops its read.
    framework::ForegroundTask reload_task;
    framework::ForegroundTask reload_wait;
    bool reload_again = false;
    // Which entries matter to the page in front and to a code link; null for none.
    const EntryRelevance* relevance = nullptr;

    // The items' action flags that the selection summary and the fill actions ask for on every
    // draw, read through `details::item_action_flags`; emptied on lock.
    details::ActionFlagsCache action_flags;

    std::optional<CommandMenuKind> open_menu;
    // The highlighted row of the open menu; absent before the first keyboard move or hover.
    std::optional<std::size_t> menu_highlight;
    // A pending switch from a submenu back to the app menu's row `menu_task_row`.
    framework::ForegroundTask menu_task;
    std::size_t menu_task_row = 0;
    // The item menu's entry, while the menu is open or an item action is about to run.
    std::optional<ItemMenuSubject> item_subject;
    // The selection the bulk menu acts on, while it is open or a bulk action is about to run.
    std::optional<SelectionSummary> bulk_subject;
    std::optional<TrashPrompt> trash_prompt;
    std::optional<PurgePrompt> purge_prompt;
    std::optional<CopiedMark> copied;
    // The form shown serves a waiting code link; the form's save clears it.
    bool code_link_pending = false;
    // When the window last lost activation to another program.
    std::optional<Instant> hidden_at;

    // A space the user created whose greeting waits until the space is listed; cleared on lock.
    std::optional<CreatedSpace> created_space;
    // A cancel of the account's recovery runs (one at a time), and its task.
    bool recovery_busy = false;
    framework::ForegroundTask recovery_task;
    // The keeping requests answered from the home notices, by person: each keeps its own busy
    // flag across the notices' rebuilds, so a second press while an answer runs starts nothing.
    std::map<vault::IdBytes, std::shared_ptr<backup::KeepingNotice>> keeping;
    // The items whose move runs, each to the job moving it (a batch under all of its ids).
    std::map<vault::ItemId, std::shared_ptr<MoveJob>> moving;
    // The deletes for good waiting on the server, one per item: each result is shown.
    std::map<vault::ItemId, framework::ForegroundTask> purge_tasks;

    framework::ForegroundTask tick_task;
    framework::ForegroundTask copied_reset_task;
    // The long operation started from the window (a fill, a code link).
    framework::ForegroundTask pending_task;
    // The running animation of the window's size.
    framework::ForegroundTask resize_task;
};

// Adds `view`: a view of a kind already present replaces it in place (its subscription ends with
// it), any other goes to its place in kind order, so a generator opened over a form stays
// beneath it. Returns the view now shown (the last).
ChildView* push_child_view(CommandWindow& window, std::unique_ptr<ChildView> view);

// Removes the view of `kind`, keeping the others' order. False when none was there.
bool remove_child_view(CommandWindow& window, ChildViewKind kind);

// The view shown in place of the list, or null when the list shows.
[[nodiscard]] ChildView* shown_child_view(const CommandWindow& window);

// Sets the copied mark and clears it `copied_mark_duration` after the last call, calling
// `redraw` after each change. The task is owned by `owner`.
void mark_copied(CommandWindow& window, framework::Scheduler& scheduler, QObject* owner,
                 CopiedMark mark, std::function<void()> redraw);

// Takes `hidden_at` and, when the window has been away for `absence_reset_after` or longer and is
// neither pinned nor locked, returns it to its starting state: no child views, menu, item
// subject, prompts, picker or filters, the scope of all items and an empty search. Answers
// whether it reset.
bool reset_after_absence(CommandWindow& window, Instant now, bool pinned);

// What locking the vault clears: the child views, entries and codes (wiped), the menu and the
// prompts, the item subject and the copied mark, the scope, the filters and picker, the search
// and a created space not greeted yet.
void clear_for_lock(CommandWindow& window);

// The flat rows of the shown rebuild (none before the first).
[[nodiscard]] std::span<const ListRow> window_rows(const CommandWindow& window);

// The selected row remembered for a reload: the entry's item or the quick action at
// `selected_index` (clamped to the last row), or nothing when there are no rows.
[[nodiscard]] RememberedRow remember_selection(const CommandWindow& window);

// Selects the row of the remembered item or quick action; with nothing remembered the first
// entry row (row 0 without one). A remembered row that is gone leaves `selected_index` alone.
void restore_selection(CommandWindow& window, const RememberedRow& remembered);

}  // namespace vorlamen::command
