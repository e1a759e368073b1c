// The form's own key steps: Tab along the focus order, leaving, the confirmation over it and the
// change of kind it may carry out.

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "command/form/item_form.h"
#include "command/form/model/field_labels.h"
#include "vault/base/unicode.h"

namespace vorlamen::command::form {

// Works on the order left after filtering and reports whether the key was taken: false only when
// that order is empty, true even when the focus stays where it is.
bool ItemForm::move_field_focus(const std::optional<FormFocus>& current, int step,
                                std::size_t panel_controls) {
    std::vector<FormFocus> order = focus_order();
    // Panel controls count from 0, so with panel_controls at 2 the entries for controls 0 and 1
    // stay and higher ones are skipped.
    std::erase_if(order, [panel_controls](const FormFocus& entry) {
        return entry.target == FormFocus::Target::PanelControl && entry.control >= panel_controls;
    });
    if (order.empty()) {
        return false;
    }
    // Used when there is no current entry or it is not in the order: the focus goes to the second
    // entry whatever the sign of step, as if the first had held it.
    std::size_t target = 1;
    if (current) {
        const auto found = std::ranges::find(order, *current);
        if (found != order.end()) {
            // Signed, so that step -1 from index 0 gives -1 and fails the range test instead of
            // wrapping to a huge index.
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
    // An order of one entry that is not the current one leaves target at 1, past the end, so
    // nothing is focused.
    if (target < order.size()) {
        pending_focus = order[target];
    }
    return true;
}

void ItemForm::leave() {
    if (has_unsaved_changes()) {
        open_confirmation(FormConfirmation{FormConfirmation::Discard, {}, {}});
        return;
    }
    if (send) {
        send(ItemFormEvent{ItemFormEvent::Closed, {}, 0});
    }
}

void ItemForm::open_confirmation(FormConfirmation shown) {
    menu.close();
    // Dropping the task abandons a delayed pointer step that would otherwise act on the closed
    // popup.
    menu_task = framework::ForegroundTask();
    confirmation = std::move(shown);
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
    const FormConfirmation shown = *std::move(confirmation);
    // Moving out of an optional leaves it engaged, so this reset is what takes the confirmation
    // down before the accepted step runs.
    confirmation.reset();
    switch (shown.tag) {
        case FormConfirmation::Discard:
            if (send) {
                send(ItemFormEvent{ItemFormEvent::Closed, {}, 0});
            }
            return;
        case FormConfirmation::ChangeKind:
            change_kind(shown.kind);
            return;
    }
}

void ItemForm::change_kind(vault::ContentKind new_kind) {
    // Read before anything below is cleared or rebuilt, since it comes from the present fields.
    vault::Draft changed = current_draft().convert_kind(new_kind).draft;
    // The form keeps comparing with the item as it was before the change.
    vault::Draft before = std::move(baseline);
    if (new_kind != vault::ContentKind::Login) {
        passkeys.clear();
        sign_ins.clear();
        previous_password_count = 0;
        passkey_question.reset();
    }
    menu.close();
    menu_task = framework::ForegroundTask();
    confirmation.reset();
    build_fields(changed);
    baseline = std::move(before);
    focus_first_field();
}

// Runs the same conversion as change_kind() without applying it. An empty result lets
// choose_menu_entry() change the kind without asking.
std::vector<std::string> ItemForm::dropped_labels(vault::ContentKind new_kind) const {
    std::vector<std::string> labels;
    for (const vault::FieldId id : current_draft().convert_kind(new_kind).dropped) {
        labels.push_back(field_label(id, company));
    }
    if (kind == vault::ContentKind::Login) {
        const std::array<std::pair<CountedList, std::uint64_t>, 3> counts{{
            {CountedList::Passkeys, passkeys.size()},
            {CountedList::SignIns, sign_ins.size()},
            {CountedList::PreviousPasswords, previous_password_count},
        }};
        // Empty lists are left out: 2 passkeys, no sign-ins and 3 previous passwords add two
        // labels.
        for (const auto& [list, count] : counts) {
            if (count != 0) {
                labels.push_back(count_label(list, count));
            }
        }
    }
    return labels;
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
