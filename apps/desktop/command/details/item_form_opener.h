#pragma once

// The item form as the command window's list and details reach it: the form's openers implement
// it and install `ItemFormOpenerGlobal`; without it nothing opens.

#include <memory>

#include "framework/app_globals.h"
#include "vault/base/item_id.h"
#include "vault/base/secret.h"
#include "vault/draft/draft.h"

namespace vorlamen::command {
class CommandWindowView;
}
namespace vorlamen::command::generator {
class GeneratedPasswordTarget;
}

namespace vorlamen::command::details {

class ItemFormOpener {
  public:
    virtual ~ItemFormOpener() = default;
    // The form of stored item `id`, shown in `window`.
    virtual void edit_item(CommandWindowView& window, const vault::ItemId& id) = 0;
    // The same with the input of `field` focused; the form's first focus when it has no such
    // input.
    virtual void edit_item_at_field(CommandWindowView& window, const vault::ItemId& id,
                                    vault::FieldId field) = 0;
    // The same with its one-time code replaced by `link` (an otpauth link), which is wiped once
    // placed.
    virtual void edit_item_with_code(CommandWindowView& window, const vault::ItemId& id,
                                     vault::SecretString link) = 0;
    // The item's details on their share panel.
    virtual void open_item_share(CommandWindowView& window, const vault::ItemId& id) = 0;
    // The new-item picker.
    virtual void open_new_item(CommandWindowView& window) = 0;
    // The locale new drafts are made with.
    [[nodiscard]] virtual vault::DraftLocale draft_locale() const = 0;
    // A new item's form prefilled with `draft`, shown with the pinned state. False when none
    // opened.
    virtual bool open_new_from(CommandWindowView& window, const vault::Draft& draft,
                               bool pinned) = 0;
    // A new login's form (its first website the page in front), shown with the pinned state.
    // Returns where a generated password goes, valid while the form is shown; null when none
    // opened.
    virtual generator::GeneratedPasswordTarget* open_new_login(CommandWindowView& window,
                                                               bool pinned) = 0;
};

struct ItemFormOpenerGlobal {
    std::shared_ptr<ItemFormOpener> opener;
};

// The installed opener, or null.
[[nodiscard]] inline std::shared_ptr<ItemFormOpener> item_form_opener(
    const framework::AppGlobals& globals) {
    const ItemFormOpenerGlobal* found = globals.find<ItemFormOpenerGlobal>();
    return found != nullptr ? found->opener : nullptr;
}

}  // namespace vorlamen::command::details
