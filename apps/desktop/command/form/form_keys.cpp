// The form's own key steps: Tab along the focus order, leaving, and the confirmation over it.

#include <algorithm>
#include <string>

#include "command/form/item_form.h"
#include "command/form/model/field_labels.h"
#include "vault/base/unicode.h"

namespace vorlamen::command::form {

bool ItemForm::move_field_focus(const std::optional<FormFocus>& current, int step,
                                std::size_t panel_controls) {
    std::vector<FormFocus> order = focus_order();
    std::erase_if(order, [panel_controls](const FormFocus& entry) {
        return entry.target == FormFocus::Target::PanelControl && entry.control >= panel_controls;
    });
    if (order.empty()) {
        return false;
    }
    std::size_t target = 1;
    if (current) {
        const auto found = std::ranges::find(order, *current);
        if (found != order.end()) {
            const auto at = static_cast<std::ptrdiff_t>(found - order.begin()) + step;
            if (at < 0 || at >= static_cast<std::ptrdiff_t>(order.size())) {
                // No wrap: the key is taken and the focus stays.
                return true;
            }
            target = static_cast<std::size_t>(at);
        }
    } else if (order.size() < 2) {
        return true;
    }
    if (target < order.size()) {
        pending_focus = order[target];
    }
    return true;
}

void ItemForm::leave() {
    if (has_unsaved_changes()) {
        open_confirmation(FormConfirmation{FormConfirmation::Discard});
        return;
    }
    if (send) {
        send(ItemFormEvent{ItemFormEvent::Closed, {}, 0});
    }
}

void ItemForm::open_confirmation(FormConfirmation shown) {
    menu.reset();
    menu_choice.reset();
    menu_task = framework::ForegroundTask();
    confirmation = shown;
    pending_focus = FormFocus::of(FormFocus::Target::Confirmation);
}

void ItemForm::keep_editing() {
    if (!confirmation) {
        return;
    }
    confirmation.reset();
    refocus(std::nullopt);
}

void ItemForm::accept_confirmation() {
    if (!confirmation) {
        return;
    }
    confirmation.reset();
    if (send) {
        send(ItemFormEvent{ItemFormEvent::Closed, {}, 0});
    }
}

std::string ItemForm::confirmation_title() const {
    if (const std::string_view title = vault::trim(title_input.text.view()); !title.empty()) {
        return std::string(title);
    }
    if (const vault::SecretString summary = baseline.automatic_title(); !summary.empty()) {
        return std::string(summary.view());
    }
    return new_item_title(kind);
}

}  // namespace vorlamen::command::form
