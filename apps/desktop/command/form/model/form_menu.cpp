/*
 * Builds the popup's lists and moves its state between closed, actions, kinds and save-in. Opening
 * a page copies what the form offers into the state, and keyboard and pointer steps then work on
 * that copy until the next opening. The highlight belongs to the list that has the keyboard, so a
 * change of page clears it or sets it anew. A pending pointer step is dropped by every change of
 * page, so that a late timer finds nothing to do.
 */
#include "command/form/model/form_menu.h"

#include <algorithm>
#include <array>

namespace vorlamen::command::form {

using vault::ContentKind;

std::vector<FormAction> form_actions(ContentKind kind, bool bulk) {
    // The position in this list is the row number: a stored login has the change of kind at row 3,
    // a secure note at row 2, as it has no website row.
    std::vector<FormAction> actions{FormAction::AddField, FormAction::AddTag};
    if (kind == ContentKind::Login) {
        actions.push_back(FormAction::AddSite);
    }
    if (!bulk && kind != ContentKind::Account) {
        actions.push_back(FormAction::ChangeKind);
    }
    actions.push_back(FormAction::Discard);
    return actions;
}

std::vector<ContentKind> form_kinds(ContentKind kind) {
    if (kind == ContentKind::Account) {
        return {};
    }
    static constexpr std::array offered{ContentKind::Login,      ContentKind::SecureNote,
                                        ContentKind::CreditCard, ContentKind::Identity,
                                        ContentKind::ApiKey,     ContentKind::Wifi};
    std::vector<ContentKind> kinds;
    for (const ContentKind each : offered) {
        if (each != kind) {
            kinds.push_back(each);
        }
    }
    return kinds;
}

std::uint8_t FormMenuState::page_byte() const noexcept {
    return menu ? static_cast<std::uint8_t>(*menu) : form_menu_closed;
}

std::size_t FormMenuState::rows() const noexcept {
    if (!menu) {
        return 0;
    }
    switch (*menu) {
        case FormMenuPage::Actions:
            return actions.size();
        case FormMenuPage::Kinds:
            return kinds.size();
        case FormMenuPage::SaveIn:
            // Row 0 is the personal vault, so three spaces make four rows.
            return spaces + 1;
    }
    return 0;
}

std::optional<std::size_t> FormMenuState::change_kind_row() const noexcept {
    const auto found = std::ranges::find(actions, FormAction::ChangeKind);
    if (found == actions.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(found - actions.begin());
}

FormMenuState::Opened FormMenuState::open(FormMenuPage page, bool from_keyboard,
                                          const FormMenuSubject& subject) {
    // Tested before the subject is looked at, so the same request closes a shown page whatever the
    // form now holds.
    if (menu == page) {
        close();
        return Opened::Closed;
    }
    if (page != FormMenuPage::SaveIn && !subject.stored) {
        return Opened::Ignored;
    }
    // Built in locals, so that an ignored request leaves the shown page and its lists as they
    // were.
    std::vector<FormAction> offered = form_actions(subject.kind, subject.bulk);
    std::vector<ContentKind> changes;
    if (std::ranges::find(offered, FormAction::ChangeKind) != offered.end()) {
        changes = form_kinds(subject.kind);
    }
    if (page == FormMenuPage::Kinds && changes.empty()) {
        return Opened::Ignored;
    }
    actions = std::move(offered);
    kinds = std::move(changes);
    spaces = subject.spaces;
    // A position at or past the number of spaces counts as not listed.
    const bool listed = subject.save_in && *subject.save_in < subject.spaces;
    // Space 2 of 4 sits on row 3, one down because of the personal row.
    keyboard_row = listed ? *subject.save_in + 1 : 0;
    if (listed) {
        marked_row = keyboard_row;
    } else if (subject.save_in_unlisted) {
        // The keyboard still starts on row 0, but no row is marked as the current choice.
        marked_row.reset();
    } else {
        marked_row = 0;
    }
    menu = page;
    pointer_step.reset();
    menu_choice.reset();
    if (from_keyboard) {
        menu_choice = page == FormMenuPage::SaveIn ? keyboard_row : 0;
    }
    return Opened::Opened;
}

bool FormMenuState::close() noexcept {
    pointer_step.reset();
    // Read before the reset, which would otherwise make the answer always false.
    const bool was_shown = menu.has_value();
    menu.reset();
    menu_choice.reset();
    return was_shown;
}

void FormMenuState::move(int step) noexcept {
    const std::size_t n = rows();
    pointer_step.reset();
    if (n == 0 || step == 0) {
        return;
    }
    const bool down = step > 0;
    // With no valid highlight the start is one step before the target: of five rows, down starts
    // at 4 and wraps to 0, up starts at 0 and wraps to 4.
    std::size_t at = menu_choice && *menu_choice < n ? *menu_choice : (down ? n - 1 : 0);
    // Adding n - 1 steps up without taking an unsigned 0 below zero. Only the sign of the step
    // counts, not its size.
    at = down ? (at + 1) % n : (at + n - 1) % n;
    menu_choice = at;
}

bool FormMenuState::back() noexcept {
    if (menu == FormMenuPage::Kinds) {
        pointer_step.reset();
        menu = FormMenuPage::Actions;
        menu_choice = change_kind_row();
        return false;
    }
    close();
    return true;
}

void FormMenuState::show_kinds() noexcept {
    pointer_step.reset();
    // Without a change-of-kind row, going back from the kinds would have no row to highlight.
    if (menu == FormMenuPage::Kinds || kinds.empty() || !change_kind_row()) {
        return;
    }
    menu = FormMenuPage::Kinds;
    menu_choice.reset();
}

PointerStep FormMenuState::hover(FormMenuList list, std::size_t row, bool entered) noexcept {
    if (!menu) {
        return PointerStep::None;
    }
    const std::optional<std::size_t> change_kind = change_kind_row();
    if (list == FormMenuList::Actions && row < actions.size()) {
        if (menu == FormMenuPage::Actions) {
            // An empty change_kind equals no row, so a list without that action never opens the
            // kinds.
            if (entered && row == change_kind) {
                pointer_step.reset();
                menu = FormMenuPage::Kinds;
                menu_choice.reset();
            } else if (entered) {
                menu_choice = row;
            } else if (menu_choice == row) {
                menu_choice.reset();
            }
            return PointerStep::None;
        }
        if (menu == FormMenuPage::Kinds) {
            // Coming back to the row that opened the kinds cancels the pending step and keeps them
            // shown.
            if (entered && row == change_kind) {
                pointer_step.reset();
            } else if (entered) {
                // The page does not change yet: the kinds stay until the timer fires, which leaves
                // time to cross other action rows on the way to them.
                pointer_step = row;
                return PointerStep::Start;
            } else if (pointer_step == row) {
                pointer_step.reset();
            }
        }
        return PointerStep::None;
    }
    // Both the list and the page must match, since rows() measures only the list of the shown
    // page.
    const bool keyboard_list = (list == FormMenuList::Kinds && menu == FormMenuPage::Kinds) ||
                               (list == FormMenuList::SaveIn && menu == FormMenuPage::SaveIn);
    if (!keyboard_list || row >= rows()) {
        return PointerStep::None;
    }
    if (entered) {
        menu_choice = row;
    } else if (menu_choice == row) {
        menu_choice.reset();
    }
    return PointerStep::None;
}

void FormMenuState::fire_pointer_step() noexcept {
    // Copied first, because the step is used up even when the checks below end the call.
    const std::optional<std::size_t> row = pointer_step;
    pointer_step.reset();
    if (menu != FormMenuPage::Kinds || !row || *row >= actions.size()) {
        return;
    }
    menu = FormMenuPage::Actions;
    menu_choice = row;
}

void FormMenuState::to_actions() noexcept {
    pointer_step.reset();
    if (!menu) {
        return;
    }
    menu = FormMenuPage::Actions;
    menu_choice.reset();
}

}  // namespace vorlamen::command::form
