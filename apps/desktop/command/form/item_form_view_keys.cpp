// The view's key actions: Tab, Escape, Enter and the form's own keys, and up and down in the
// list under the focused input.

#include <QApplication>

#include "base/actions/actions.h"
#include "command/form/item_form_view.h"
#include "command/form/item_form_view_ports.h"
#include "framework/key_context.h"

namespace vorlamen::command::form {

using vault::FieldId;

// Registers the handlers with the context's dispatcher. Each returns Handled when the form used
// the key and Declined when it did not; most redraw before returning, because the form's methods
// change state without drawing it.
void ItemFormView::install_actions() {
    framework::KeyDispatcher& keys = context_.keys();
    using framework::Handling;
    keys.on_action<command_window::Dismiss>(this, [this](const command_window::Dismiss&) {
        const bool taken = form_.dismiss(focused_entry());
        render();
        return taken ? Handling::Handled : Handling::Declined;
    });
    // `by` is 1 or -1. The panel's control count tells the form how many extra stops lie in the
    // order; it is 0 while the generator panel is hidden. The lambda is copied into both handlers,
    // so it outlives this call.
    const auto step = [this](int by) {
        const bool taken = form_.move_field_focus(focused_entry(), by, panel_controls().size());
        render();
        return taken ? Handling::Handled : Handling::Declined;
    };
    keys.on_action<item_form::NextField>(this,
                                         [step](const item_form::NextField&) { return step(1); });
    keys.on_action<item_form::PreviousField>(
        this, [step](const item_form::PreviousField&) { return step(-1); });
    keys.on_action<item_form::Submit>(this, [this](const item_form::Submit&) {
        const bool taken = submit();
        render();
        return taken ? Handling::Handled : Handling::Declined;
    });
    keys.on_action<item_form::Save>(this, [this](const item_form::Save&) {
        // Without a save hook the key is declined before anything is redrawn.
        if (!form_.hooks.save) {
            return Handling::Declined;
        }
        const bool taken = form_.hooks.save(form_);
        render();
        return taken ? Handling::Handled : Handling::Declined;
    });
    keys.on_action<item_form::Generate>(this, [this](const item_form::Generate&) {
        form_.generate_password();
        render();
        return Handling::Handled;
    });
    keys.on_action<item_form::TogglePin>(this, [this](const item_form::TogglePin&) {
        // Handled even when the form has no `send`; the pin state is not touched here, only the
        // event goes out.
        if (form_.send) {
            ItemFormEvent event;
            event.tag = ItemFormEvent::TogglePin;
            form_.send(event);
        }
        return Handling::Handled;
    });
    keys.on_action<item_form::OpenActions>(this, [this](const item_form::OpenActions&) {
        // A new single item has no actions page.
        if (!form_.editing && !form_.bulk) {
            return Handling::Handled;
        }
        if (!form_.hooks.open_menu) {
            return Handling::Declined;
        }
        const bool taken = form_.hooks.open_menu(form_, 0, true);
        render();
        return taken ? Handling::Handled : Handling::Declined;
    });
    // Up and down move the highlight of the list under the focused input; they never reach the
    // command window's list.
    keys.on_action<command_window::SelectPrevious>(this,
                                                   [this](const command_window::SelectPrevious&) {
                                                       move_list_highlight(-1);
                                                       return Handling::Handled;
                                                   });
    keys.on_action<command_window::SelectNext>(this, [this](const command_window::SelectNext&) {
        move_list_highlight(1);
        return Handling::Handled;
    });
}

void ItemFormView::move_list_highlight(int step) {
    const int key = step > 0 ? Qt::Key_Down : Qt::Key_Up;
    if (auto* panel = qobject_cast<CountryPickerPanel*>(country_panel());
        panel != nullptr && panel->search()->hasFocus()) {
        (void)country_picker_key_down(*phone_port_, key, Qt::NoModifier);
        return;
    }
    const std::optional<FormFocus> focused = focused_entry();
    if (focused == FormFocus::input(InputKey::tag())) {
        // Redrawn only when the hashtag input reports that it used the step.
        if (form_.tag_input_keys(step)) {
            render();
        }
        return;
    }
    if (focused == FormFocus::input(InputKey::field(FieldId::AddressLine1))) {
        (void)address_key_down(form_.places, *address_port_, key, Qt::NoModifier);
        return;
    }
    if (const std::optional<FieldId> field = email_port_->focused_email_field()) {
        (void)move_email_highlight(form_.emails, *email_port_, *field, step);
    }
}

// Returns true when Enter was used. The order matters: an open hashtag input or country list takes
// Enter before the suggestions, and the save comes last, so choosing from a list does not also
// save.
bool ItemFormView::submit() {
    // Only a text input or the form itself submits: a focused button keeps its own Enter.
    const QWidget* focused = QApplication::focusWidget();
    bool in_input = focused == this;
    // Climbs from the focused widget towards the view, looking for an input key context, since the
    // focus may sit on a child inside it. With no focus at all the loop does not run and Enter is
    // declined.
    for (const QWidget* at = focused; at != nullptr && at != this && !in_input;
         at = at->parentWidget()) {
        in_input = framework::key_context_of(at) == framework::input_context;
    }
    if (!in_input) {
        return false;
    }
    const std::optional<FormFocus> entry = focused_entry();
    if (form_.tag_input) {
        // The highlighted suggestion, else the typed text when it is new, else the first.
        const TagChoices choices = form_.tag_choices();
        // Index `listed` stands for the row that creates the typed hashtag. With 3 suggestions,
        // choice 1 picks 1; choice 3 picks 3 if creating is offered, else 0.
        const std::size_t listed = choices.suggestions.size();
        form_.pick_tag_choice(form_.tag_choice < listed ? form_.tag_choice
                              : choices.create          ? listed
                                                        : 0);
        // Closed whether or not a hashtag was added.
        form_.close_tag_input();
        // Only recorded here; the redraw after `submit` moves the focus.
        form_.pending_focus = FormFocus::of(FormFocus::Target::Form);
        return true;
    }
    if (std::optional<CountryPicker>& picker = phone_port_->country_picker()) {
        const std::size_t rows = picker_rows(*picker).size();
        // Guards the remainder below against a zero divisor. An open country list uses up Enter
        // even when its search matches nothing.
        if (rows > 0) {
            const auto count = static_cast<std::ptrdiff_t>(rows);
            // Wraps the highlight into the rows in both directions: with 5 rows, -1 gives (-1 + 5)
            // % 5 = 4, the last row, and 5 gives 0.
            const std::ptrdiff_t at = ((picker->highlighted % count) + count) % count;
            choose_phone_country(*phone_port_, static_cast<std::size_t>(at));
        }
        return true;
    }
    AddressSuggestionState& places = address_port_->state;
    if (entry == FormFocus::input(InputKey::field(FieldId::AddressLine1)) &&
        !places.suggestions.empty()) {
        pick_address_suggestion(places, *address_port_, address_port_->services(), places.choice);
        return true;
    }
    EmailSuggestionState& emails = email_port_->state;
    if (emails.open) {
        if (const std::optional<FieldId> field = email_port_->focused_email_field()) {
            // A choice past the matches means no row is highlighted, so Enter falls through to the
            // save.
            if (emails.choice < email_matches(emails, *email_port_, *field).size()) {
                pick_email_suggestion(emails, *email_port_, emails.choice);
                return true;
            }
        }
    }
    return form_.hooks.save ? form_.hooks.save(form_) : false;
}

// A missing or hidden panel has no controls. The cut bounds the index that `focused_entry` narrows
// to 8 bits, and keeps it in step with the count given to `move_field_focus`.
std::vector<QWidget*> ItemFormView::panel_controls() const {
    const generator::GeneratorPanel* panel = panel_owner_->panel.data();
    if (panel == nullptr || !panel->isVisible()) {
        return {};
    }
    std::vector<QWidget*> controls = panel->focus_chain();
    if (controls.size() > generator_panel_controls) {
        controls.resize(generator_panel_controls);
    }
    return controls;
}

// Closes one list per call, country before address before e-mail, so two open lists need two
// calls.
bool ItemFormView::dismiss_lists() {
    if (phone_port_->country_picker()) {
        close_country_picker(*phone_port_);
        return true;
    }
    if (!address_port_->state.suggestions.empty()) {
        clear_address_suggestions(address_port_->state, *address_port_);
        return true;
    }
    return dismiss_email_suggestions(email_port_->state, *email_port_);
}

}  // namespace vorlamen::command::form
