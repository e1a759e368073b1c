#pragma once

// The details page of one item: its state, the events it sends to the command window, and the
// controller that opens, refreshes, reveals and answers keys. No widget here: the view draws the
// state and forwards its keys and clicks, so all of this is tested without a display.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "command/details/fields/field_removal.h"
#include "command/details/fields/field_values.h"
#include "command/details/model/details_model.h"
#include "command/details/share/share_state.h"
#include "command/entries/list_entry.h"
#include "command/list/row_codes.h"
#include "session/backup/keep_sheet.h"
#include "vault/base/item_id.h"
#include "vault/base/secret.h"

namespace vorlamen::command::details {

// Tags never renumber.
enum class DetailsEventTag : std::uint8_t {
    GoBack = 0,
    Copied = 1,
    TogglePin = 2,
    Edit = 3,
    EditField = 4,
    Duplicate = 5,
    Move = 6,
    History = 7,
    Trashed = 8,
    FieldRemoved = 9,
    AskDeleteForGood = 10,
    SearchTag = 11,
    Fill = 12,
};

// One event for the command window; the payload fields its tag names are set.
struct DetailsEvent {
    DetailsEventTag tag = DetailsEventTag::GoBack;
    // Copied: the toast's title and detail; SearchTag: the tag; Fill: the address.
    std::string text;
    std::optional<std::string> detail;
    FieldRef field;
    vault::ItemId item;
    friend bool operator==(const DetailsEvent&, const DetailsEvent&) = default;
};

// The operations other parts of the page provide: copying, the item's actions and menus, the
// share and keep sheets. An empty hook makes its key decline and its button do nothing.
struct DetailsHooks {
    // Copying.
    std::function<void(const FieldRef&)> copy_item_field;
    std::function<void(std::size_t row)> activate_row;
    std::function<void(std::size_t url_index)> open_row_site;
    std::function<std::vector<std::uint8_t>(const ItemActionFlags&)> item_action_codes;
    // Item actions and menus.
    std::function<void()> toggle_favorite;
    std::function<void()> toggle_archive;
    std::function<void()> trash_shown_item;
    std::function<void()> restore_item_from_trash;
    std::function<void(const FieldRef&)> request_field_removal;
    std::function<void()> confirm_field_removal;
    // Sharing.
    std::function<void()> toggle_share_sheet;
    std::function<void(int step)> move_share_selection;
    std::function<void()> close_share_sheet;
    std::function<void()> start_share_list_load;
    // Escape while one of the share sheet's options menus is open closes only the menu.
    std::function<void()> close_share_menu;
    // Keepers.
    std::function<void(int step)> move_keep_selection;
    std::function<void()> open_keep_dialog;
    std::function<void()> close_keep_dialog;
    std::function<void()> close_keep_sheet;
    std::function<void()> close_row_menu;
    // The keep sheet's Invite and its row menus' entries (row, entry position).
    std::function<void()> send_keep_invitation;
    std::function<void(std::size_t row, std::size_t position)> run_keep_entry_action;
};

// A revealed value, wiped when removed, replaced, dropped by a refresh, on lock and with the page.
struct RevealedValue {
    FieldRef field;
    vault::SecretString text;
};

// The item's current one-time code as last read, and when it runs out.
struct ShownCode {
    CurrentCode code;
    // Monotonic nanoseconds at which `code.seconds_left` reaches 0.
    std::int64_t expires_ns = 0;
};

struct Details {
    DetailsModel model;
    std::optional<std::size_t> hovered_row;
    std::optional<std::size_t> menu_selected;
    std::optional<DetailsShareSheet> share_sheet;
    std::optional<DetailsKeepSheet> keep_sheet;
    std::optional<FieldRef> copied_field;
    // The field a confirmation asks to remove, as the row showed it.
    std::optional<RemovalTarget> removing_field;
    std::optional<HeldFor> kept_for;
    ShareSummary share_summary;
    std::optional<ShareAccess> share_list;
    ShareNames share_names;
    ShareListState share_list_state;
    // The keep dialog while open; its `busy` holds Escape off while it works.
    std::optional<backup::KeepSheet> keep_dialog;
    bool keep_row_menu_open = false;
    std::vector<RevealedValue> revealed;
    vault::ItemId item_id;
    std::uint64_t share_generation = 0;
    // The item's site icon as its list entry had it; handed on to the move and history views.
    std::shared_ptr<const IconImage> icon;
    std::uint64_t keep_counter = 0;
    std::size_t selected_row = 0;
    bool pinned = false;
    bool menu_open = false;
    bool confirm_trash = false;
    std::optional<ShownCode> code;

    // The selected row, or null when `selected_row` is out of range.
    [[nodiscard]] const FieldRow* selected() const noexcept;
    // The revealed text of `field`, or null.
    [[nodiscard]] const vault::SecretString* revealed_text(const FieldRef& field) const noexcept;
    [[nodiscard]] bool has_code_row() const noexcept;
    // "ItemShare" while a sheet or the keep dialog is open, else "ItemDetails".
    [[nodiscard]] std::string_view key_context() const noexcept;
};

// Why the page could not read its item.
enum class ReadFailure : std::uint8_t { Locked, Failed };

// Where the page reads the vault; each call holds the vault lock for one read.
struct DetailsSource {
    // The model of an item; Locked with no session.
    std::function<std::expected<DetailsModel, std::pair<ReadFailure, std::string>>(
        const vault::ItemId&, const std::optional<HeldFor>&)>
        build_model;
    // A field's current display value; none when locked or unreadable.
    std::function<std::optional<FieldValue>(const vault::ItemId&, const FieldRef&)> read_field;
    // Who keeps the item and for whom it is kept.
    std::function<ShareSummary(const vault::ItemId&)> share_summary;
    ReadCurrentCode read_code;
    // Monotonic nanoseconds.
    std::function<std::int64_t()> now_ns;
};

// The keys the page answers in its contexts.
enum class DetailsKey : std::uint8_t {
    Up,
    Down,
    Dismiss,
    CopySelected,
    CopyField,
    ToggleReveal,
    GoBack,
    OpenActions,
    Edit,
    Fill,
    ToggleFavorite,
    TogglePin,
    ToggleArchive,
    Delete,
    Share,
};

enum class KeyAnswer : std::uint8_t { Handled, Declined };

// The main field copied by Fill, by kind; `has_password` tells a login or Wi-Fi network with a
// password from one without.
[[nodiscard]] DetailField main_field(vault::ContentKind kind, bool has_password) noexcept;

// The new scroll offset (zero or negative) that shows row `index`, laid out at `top` with
// `height` in a list from `list_top` to `list_bottom`, at offset `offset`, keeping 6 rem clear of
// the footer; clamped to [-max_scroll, 0]. Row 0 scrolls to the very top.
[[nodiscard]] double scroll_offset_for_row(std::size_t index, double top, double height,
                                           double list_top, double list_bottom, double offset,
                                           double rem, double max_scroll) noexcept;

// One button of the footer, for the selected row and the item's actions.
struct FooterButton {
    std::string id;
    std::string label;
    // The key hint beside the label; empty for none.
    std::string keys;
    // Drawn as the space bar's key cap instead of `keys`.
    bool space_cap = false;
    friend bool operator==(const FooterButton&, const FooterButton&) = default;
};

// The bound keystrokes the footer shows, as `keystroke_text` gives them in "ItemDetails".
struct FooterKeys {
    std::string copy_field;
    std::string open_actions;
};

// "copy", "copy-site", "reveal" and "actions", each under its condition, in that order.
[[nodiscard]] std::vector<FooterButton> footer_buttons(const Details& details,
                                                       const DetailsHooks& hooks,
                                                       const FooterKeys& keys);

// Where the focus goes when the page is the top page again.
enum class FocusTarget : std::uint8_t {
    Stay,
    KeepInput,
    SheetFocus,
    ShareInput,
    MenuFocus,
    PasswordInput,
    View,
};

// The focus when the page above closed: it stays inside the page (`focus_inside`) unless it is
// on the input of a sheet closed since (`on_closed_sheet_input`); else, with no keep dialog, the
// keep sheet's input (its sheet focus while its row menu is open), the share sheet's input (its
// sheet focus while `share_row_menu_open`), the actions menu; a keep dialog that asks for the
// master password takes its password input; anything else the page itself.
[[nodiscard]] FocusTarget focus_when_top(const Details& details, bool focus_inside,
                                         bool on_closed_sheet_input,
                                         bool share_row_menu_open) noexcept;

class DetailsController {
  public:
    using Emit = std::function<void(const DetailsEvent&)>;
    DetailsController(DetailsSource source, DetailsHooks hooks, Emit send);
    ~DetailsController();
    DetailsController(const DetailsController&) = delete;
    DetailsController& operator=(const DetailsController&) = delete;

    // Opens `id`: Locked opens nothing silently; a failed build logs "vorlamen: could not read
    // the item: " and opens nothing. True when the page now shows the item.
    [[nodiscard]] bool open(const vault::ItemId& id);
    // Rebuilds after a vault change; false (no log line) when the item can no longer be shown.
    // The selection follows its field; revealed values stay only while unchanged.
    [[nodiscard]] bool refresh();
    // Wipes the revealed values and the code, as on lock.
    void forget_secrets() noexcept;
    // Leaves the item for the list, as Escape with nothing open does.
    void go_back();

    void toggle_reveal();
    [[nodiscard]] KeyAnswer on_key(DetailsKey key);
    void select_row(std::size_t row);
    void hover_row(std::optional<std::size_t> row);
    void click_tag(std::size_t index);
    void run_notice_action(const NoticeAction& action);
    // A click on footer button `id`; `from_keyboard` when a key press made it.
    void click_footer(std::string_view id, bool from_keyboard);
    // A double click on row `row`: the row's activation.
    void activate(std::size_t row);

    // The actions menu's entries: the item's action codes without the favourite mark, which the
    // header shows as its own control. Empty without the codes' hook.
    [[nodiscard]] std::vector<std::uint8_t> menu_codes() const;
    // Runs menu entry `code`: 1 Edit, 5 Move (only when the item may move; otherwise the menu
    // stays), 6 History and 10 AskDeleteForGood close the menu and emit; 2 copies the main field,
    // 3 the favourite, 7 the archive, 8 asks to trash, 9 restores, each closing the menu; 4
    // toggles the share sheet, which closes the menu itself; 0 and others only close it.
    void run_menu_action(std::uint8_t code);
    // Whether the header shows its favourite button: the item's action list offers the
    // favourite mark and a hook flips it. An archived or trashed item, or an account item,
    // offers none, whatever its role; ctrl-d keeps its own rule (`on_key`).
    [[nodiscard]] bool offers_favorite() const;
    // The header's favourite button: flips the mark when `offers_favorite`; true when it did.
    bool click_favorite();
    // Up (−1) and Down (+1) in the open menu, wrapping; with nothing highlighted Down takes the
    // first entry and Up the last. Nothing without entries.
    void move_menu_selection(int step);

    // Reads the code again when it ran out (or was never read); true when it changed.
    bool renew_code();
    // The shown code's whole seconds left now, counted down from its read to its expiry; 0
    // without a code.
    [[nodiscard]] std::uint32_t code_seconds_left() const;

    [[nodiscard]] const Details& state() const noexcept { return details_; }
    [[nodiscard]] Details& state() noexcept { return details_; }
    [[nodiscard]] DetailsHooks& hooks() noexcept { return hooks_; }
    [[nodiscard]] bool is_open() const noexcept { return open_; }

  private:
    [[nodiscard]] bool overlay_open() const noexcept;
    [[nodiscard]] bool offers(std::uint8_t code) const;
    void read_code_now();

    DetailsSource source_;
    DetailsHooks hooks_;
    Emit emit_;
    Details details_;
    bool open_ = false;
};

}  // namespace vorlamen::command::details
