// The form's popup on the form: opening and closing it, its keys and pointer, and what a chosen
// row does.

#include <algorithm>

#include "command/form/item_form.h"

namespace vorlamen::command::form {

namespace {

// Closing the popup gives the first field the focus when the popup had it.
bool popup_had_focus(const std::optional<FormFocus>& current) {
    return !current || current->target != FormFocus::Target::Input;
}

}  // namespace

// Gathers what the popup state needs to know of the form, so that menu.open() works from values
// and not from the form itself.
FormMenuSubject ItemForm::menu_subject() const {
    FormMenuSubject subject;
    subject.kind = kind;
    subject.stored = editing.has_value() || bulk.has_value();
    subject.bulk = bulk.has_value();
    subject.spaces = spaces.size();
    if (save_in) {
        const auto found = std::ranges::find_if(
            spaces, [this](const SpaceChoice& space) { return space.id == *save_in; });
        if (found != spaces.end()) {
            // A 0-based place in spaces, one less than the row that choose_menu_entry() takes for
            // the same space.
            subject.save_in = static_cast<std::size_t>(found - spaces.begin());
        } else {
            // A chosen space that is not in the list is flagged, which keeps it apart from no
            // choice at all; both leave subject.save_in empty.
            subject.save_in_unlisted = true;
        }
    }
    return subject;
}

// Returns false only when the popup state ignored the request. A call that closes the popup counts
// as handled too.
bool ItemForm::open_menu(FormMenuPage page, bool from_keyboard,
                         const std::optional<FormFocus>& current) {
    const FormMenuState::Opened opened = menu.open(page, from_keyboard, menu_subject());
    menu_task = framework::ForegroundTask();
    switch (opened) {
        case FormMenuState::Opened::Ignored:
            return false;
        case FormMenuState::Opened::Opened:
            pending_focus = FormFocus::of(FormFocus::Target::Menu);
            return true;
        case FormMenuState::Opened::Closed:
            // An input that holds the focus keeps it; otherwise the focus would be left on the
            // popup that has just gone.
            if (popup_had_focus(current)) {
                focus_first_field();
            }
            return true;
    }
    return false;
}

void ItemForm::close_menu(const std::optional<FormFocus>& current) {
    menu_task = framework::ForegroundTask();
    if (menu.close() && popup_had_focus(current)) {
        focus_first_field();
    }
}

void ItemForm::move_menu_choice(int step) {
    menu.move(step);
    // The keyboard takes over: a pointer step still waiting would otherwise fire after this move.
    menu_task = framework::ForegroundTask();
}

void ItemForm::confirm_menu_choice(const std::optional<FormFocus>& current) {
    if (!menu.menu_choice) {
        return;
    }
    // Copied first, because choosing the row can change the page. The comparison below detects
    // that this very choice opened the kinds list.
    const std::optional<FormMenuPage> before = menu.menu;
    choose_menu_entry(*menu.menu_choice, current);
    if (before == FormMenuPage::Actions && menu.menu == FormMenuPage::Kinds) {
        // Opened by a confirmed row, the kinds list starts on its first row, so the next key has a
        // place to start from. A click goes through click_action_row() and skips this.
        menu.menu_choice = 0;
    }
}

void ItemForm::menu_back(const std::optional<FormFocus>& current) {
    if (menu.menu != FormMenuPage::Kinds) {
        close_menu(current);
        return;
    }
    (void)menu.back();
    menu_task = framework::ForegroundTask();
}

// True asks the caller to start the delay and then call fire_menu_step(). When no pointer step is
// pending after the hover, the waiting task is dropped as well.
bool ItemForm::hover_menu_row(FormMenuList list, std::size_t row, bool entered) {
    const PointerStep step = menu.hover(list, row, entered);
    if (!menu.pointer_step) {
        menu_task = framework::ForegroundTask();
    }
    return step == PointerStep::Start;
}

void ItemForm::fire_menu_step() {
    menu.fire_pointer_step();
}

void ItemForm::choose_menu_entry(std::size_t index, const std::optional<FormFocus>& current) {
    if (!menu.menu) {
        return;
    }
    switch (*menu.menu) {
        case FormMenuPage::Actions:
            if (index < menu.actions.size()) {
                run_form_action(menu.actions[index], current);
            }
            return;
        case FormMenuPage::Kinds: {
            if (index >= menu.kinds.size()) {
                return;
            }
            // Held by value, since both branches below close the popup whose list it comes from.
            const vault::ContentKind chosen = menu.kinds[index];
            std::vector<std::string> labels = dropped_labels(chosen);
            if (labels.empty()) {
                change_kind(chosen);
            } else {
                open_confirmation(
                    FormConfirmation{FormConfirmation::ChangeKind, std::move(labels), chosen});
            }
            return;
        }
        case FormMenuPage::SaveIn:
            // Row 0 stands for no space and row n for spaces[n - 1]: with 3 spaces, row 3 picks
            // spaces[2]. A row past the last space clears the choice like row 0.
            if (index == 0 || index > spaces.size()) {
                save_in.reset();
            } else {
                save_in = spaces[index - 1].id;
            }
            close_menu(current);
            return;
    }
}

// The actions list stays clickable beside the kinds list. Such a click first returns to the
// actions page, then the second test reads the new page and runs the row; on other pages the click
// does nothing.
void ItemForm::click_action_row(std::size_t index, const std::optional<FormFocus>& current) {
    if (menu.menu == FormMenuPage::Kinds) {
        menu.to_actions();
        menu_task = framework::ForegroundTask();
    }
    if (menu.menu == FormMenuPage::Actions) {
        choose_menu_entry(index, current);
    }
}

void ItemForm::run_form_action(FormAction action, const std::optional<FormFocus>& current) {
    switch (action) {
        case FormAction::AddField:
        case FormAction::AddTag:
        case FormAction::AddSite:
            // The new input takes the focus, so closing moves none.
            menu.close();
            menu_task = framework::ForegroundTask();
            if (action == FormAction::AddField) {
                add_custom_field();
            } else if (action == FormAction::AddTag) {
                open_tag_input();
            } else if (kind == vault::ContentKind::Login) {
                // For other kinds the action only closes the popup.
                add_site();
            }
            return;
        case FormAction::ChangeKind:
            // The popup stays open here and only turns to its second list.
            menu.show_kinds();
            menu_task = framework::ForegroundTask();
            return;
        case FormAction::Discard:
            // Closed before leaving, because leave() may open the confirmation, whose claim on
            // pending_focus has to be the last one set.
            close_menu(current);
            leave();
            return;
    }
}

}  // namespace vorlamen::command::form
