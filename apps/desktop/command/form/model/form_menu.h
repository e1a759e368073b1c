#pragma once

// The item form's popup as plain state: which list shows (the actions, the actions with the kinds
// beside them, or where a new item is saved), the highlighted row of the list that has the
// keyboard, and the pointer step pending on the actions list. Every step here is pure; the form
// runs what a chosen row does and keeps the timer of the pointer step.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "vault/item/item_content.h"

namespace vorlamen::command::form {

// The popup's pages. Numbers never change; a closed popup has none (stored as 255 where a byte
// is wanted).
enum class FormMenuPage : std::uint8_t { Actions = 0, Kinds = 1, SaveIn = 2 };
inline constexpr std::uint8_t form_menu_closed = 255;

// The lists a row belongs to, as `hover` names them.
enum class FormMenuList : std::uint8_t { Actions = 0, Kinds = 1, SaveIn = 2 };

// What a row of the actions list does. Numbers never change.
enum class FormAction : std::uint8_t {
    AddField = 0,
    AddTag = 1,
    AddSite = 2,
    ChangeKind = 3,
    Discard = 4,
};

// The actions offered for a form of `kind`, in order: a website only for a login, a change of
// kind neither in a bulk edit nor for an account.
[[nodiscard]] std::vector<FormAction> form_actions(vault::ContentKind kind, bool bulk);

// The kinds a form of `kind` may become, in order: login, secure note, card, identity, API key,
// Wi-Fi without `kind` itself. An account never becomes another kind: none for it.
[[nodiscard]] std::vector<vault::ContentKind> form_kinds(vault::ContentKind kind);

// What the popup needs of the form when it opens.
struct FormMenuSubject {
    vault::ContentKind kind = vault::ContentKind::SecureNote;
    // An edited item or several: only these have an actions list.
    bool stored = false;
    bool bulk = false;
    // The number of spaces a new item can go to.
    std::size_t spaces = 0;
    // The position in the spaces of the chosen one; none for the personal vault or a space no
    // longer listed.
    std::optional<std::size_t> save_in;
    // A space was chosen that is no longer listed.
    bool save_in_unlisted = false;
};

// What a pointer movement asks of the owner's timer.
enum class PointerStep : std::uint8_t {
    // Nothing for the timer; the state may have changed.
    None = 0,
    // Start (or restart) the 250 ms step for `pointer_step`.
    Start = 1,
};

// The popup. `menu` is none while closed; `menu_choice` is none or below `rows()`.
struct FormMenuState {
    std::optional<FormMenuPage> menu;
    std::optional<std::size_t> menu_choice;
    // The actions row the pending pointer step goes back to; none when no step is pending. The
    // owner drops its timer whenever this is none.
    std::optional<std::size_t> pointer_step;
    // Taken from the subject when a page opens; fixed while it shows.
    std::vector<FormAction> actions;
    std::vector<vault::ContentKind> kinds;
    std::size_t spaces = 0;
    // The save-in row of the current choice: "Personal" (0) for the personal vault, none for a
    // space no longer listed.
    std::optional<std::size_t> marked_row;
    // The save-in row the keyboard starts on: "Personal" when the choice is not listed.
    std::size_t keyboard_row = 0;

    [[nodiscard]] bool shown() const noexcept { return menu.has_value(); }
    // The page as a byte: its number, or `form_menu_closed`.
    [[nodiscard]] std::uint8_t page_byte() const noexcept;
    // The rows of the list that has the keyboard: the actions on page 0, the kinds on page 1,
    // "Personal" and the spaces on page 2; 0 while closed.
    [[nodiscard]] std::size_t rows() const noexcept;
    // The row of "Change type" in the actions list; none when the list has none.
    [[nodiscard]] std::optional<std::size_t> change_kind_row() const noexcept;

    // The result of `open`.
    enum class Opened : std::uint8_t { Ignored = 0, Opened = 1, Closed = 2 };
    // Shows `page`, or closes the popup when it is the page shown. A new item has no actions
    // list: ignored. From the keyboard the first action, or the save-in row of the current
    // choice ("Personal" when it is not listed), is highlighted; from the pointer nothing is.
    Opened open(FormMenuPage page, bool from_keyboard, const FormMenuSubject& subject);
    // Closes the popup; true when a page was shown.
    bool close() noexcept;
    // Down (+1) or up (-1) with wrap-around; from no highlight down goes to the first row and up
    // to the last. Nothing with no rows.
    void move(int step) noexcept;
    // Escape: from the kinds back to the actions alone with "Change type" highlighted (false);
    // from any other page the popup closes (true).
    bool back() noexcept;
    // Shows the kinds beside the actions with no kind highlighted; nothing when they show.
    void show_kinds() noexcept;
    // The pointer entered (or left) `row` of `list`. Rows past their list and lists not shown
    // are ignored.
    PointerStep hover(FormMenuList list, std::size_t row, bool entered) noexcept;
    // The pointer step's timer ran out: with the kinds still shown, back to the actions alone
    // with the step's row highlighted.
    void fire_pointer_step() noexcept;
    // A click on an actions row while the kinds show: the actions alone, nothing highlighted.
    void to_actions() noexcept;
};

}  // namespace vorlamen::command::form
