#pragma once

// Every way of opening the item form and the new-item picker in the command window, and the two
// steps that keep its views in step: each builds a fresh form, reads the vault only under the
// session's lock (released before the form is built) and shows the form in front of the other
// views, replacing a form already there.

#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "command/form/item_form.h"
#include "command/form/picker/new_item.h"
#include "vault/base/item_id.h"
#include "vault/base/secret.h"
#include "vault/draft/draft.h"

namespace vorlamen::framework {
class AppContext;
}

namespace vorlamen::command {
class CommandWindowView;
}

namespace vorlamen::command::form {

class ItemFormView;

// The form of stored item `id`, not shown yet, with its first focus recorded. `code_link` (an
// otpauth link) replaces the one-time code before the inputs are built and is wiped after. None,
// with nothing logged, while locked or when the store holds no such item; an item in the trash
// logs "vorlamen: could not read the item: item <id> not found", another failure its own text.
[[nodiscard]] std::optional<ItemForm> open_item_form_for_item(
    framework::AppContext& context, const vault::ItemId& id, bool pinned,
    std::optional<vault::SecretString> code_link = std::nullopt);

// What to open the form for: a stored item or a new item of a kind.
using FormTarget = std::variant<vault::ItemId, vault::ContentKind>;

// Opens and shows the form for `target`: a stored item through `open_item_form_for_item` with the
// application's pin state; a new item from the page in front (its origin as a login's first
// website when it is http or https) through `ItemForm::new_from`. Null when nothing opened.
ItemFormView* open_item_form(CommandWindowView& window, framework::AppContext& context,
                             const FormTarget& target);
// A new item prefilled with `draft` (a login from a waiting code, the generator's save as login).
ItemFormView* open_item_form(CommandWindowView& window, framework::AppContext& context,
                             const vault::Draft& draft);
// The stored item's form, shown, with the input of `field` focused; the first focus when the
// form has no such input. Null when nothing opened, as `open_item_form_for_item`.
ItemFormView* open_item_form_at_field(CommandWindowView& window, framework::AppContext& context,
                                      const vault::ItemId& id, vault::FieldId field);
// The stored item's form with a new one-time code: `open_item_form_for_item` with `code_link`,
// shown, and the window marked as serving the code link.
ItemFormView* open_item_form_with_code(CommandWindowView& window, framework::AppContext& context,
                                       const vault::ItemId& id, vault::SecretString code_link);

// The form for several items at once. One id opens its single form. The items are read in order
// under one lock: one in the trash, or any other failure, logs "vorlamen: could not read the
// items: " with the error and opens nothing; one no longer stored is skipped; fewer than two read
// open nothing, silently. Inputs whose values differ get the placeholder "Different values".
ItemFormView* open_bulk_edit(CommandWindowView& window, framework::AppContext& context,
                             std::span<const vault::ItemId> ids);

// Puts `form` in front: the command window's own menu closes, a shown form is replaced in place
// (its subscription ends with it), the others stay beneath in kind order; then the form's
// recorded focus is given. Its events go to `on_item_form_event`.
ItemFormView* show_item_form(CommandWindowView& window, framework::AppContext& context,
                             ItemForm form);

// `ItemFormView::focus` of the shown form: keeps a focus inside its focus order, else the first
// field.
void refocus_form(ItemFormView& view);

// What the command window does with the form's events. Closed: `close_item_form`. Saved: a
// waiting code link the form served is dropped, the picker and the generator go, the form closes,
// the list reloads, the item's details open (unless they show already, or the form came from the
// review alone) and "Saved" is toasted. SavedMany: the form closes and, when something was
// written, the list reloads, a sync round starts and the count is toasted. TogglePin: flips the
// window's pin (`details::set_view_pinned`) and the form's flag.
void on_item_form_event(CommandWindowView& window, framework::AppContext& context,
                        const ItemFormEvent& event);

// Removes every form from the window and, when one was there, ends the code-link mark (the link
// itself stays waiting), gives the generator and details beneath the pin as it is now and
// focuses the view beneath, else the search field.
void close_item_form(CommandWindowView& window, framework::AppContext& context);

// Opens the new-item picker on Login with the focus, replacing one already shown, and closes the
// command window's menu.
void open_new_item(CommandWindowView& window, framework::AppContext& context);
// The picker's answer: a kind opens a new item's form above the picker; none removes the picker
// and, when one was removed, focuses the search field.
void on_new_item_chosen(CommandWindowView& window, framework::AppContext& context,
                        const picker::NewItemChosen& chosen);

// Brings up item `id`'s details on their share panel: nothing while locked, while a form is shown,
// or when no list entry has the id; else the picker, move and history views go, the prompts
// clear, the details open unless already shown, and their share step runs while they are idle.
void open_item_share(CommandWindowView& window, framework::AppContext& context,
                     const vault::ItemId& id);

// Wires the openers into a new command window (and installs `details::ItemFormOpenerGlobal`
// once, the port the list and details reach the form through): ctrl-n (over no child view, the
// details or the picker; declined otherwise), the new-item requests from the tray (while unlocked
// with no form shown) and the backup state's request to share an item (served once, while
// unlocked).
void install_item_form_openers(CommandWindowView& window, framework::AppContext& context);

}  // namespace vorlamen::command::form
