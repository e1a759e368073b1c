// The item form's popup under any sequence of steps: a kind byte, a flags byte (stored, bulk), a
// space count (0 to 40) and a save-in byte (0 the personal vault, 255 a space no longer listed,
// else a position), then pairs of an operation byte and an argument byte: open a page, close,
// move, confirm, back, hover, or the pointer step's timer. After every step the highlight is none
// or inside the list that has the keyboard, the kinds never hold the form's kind or an account,
// a new item never shows the actions, and going back from the kinds lands on "Change type".

#include <algorithm>
#include <cstdint>
#include <optional>

#include "command/form/model/form_menu.h"
#include "fuzz_check.h"
#include "fuzz_input.h"

namespace {

using namespace vorlamen;
using command::form::FormAction;
using command::form::FormMenuList;
using command::form::FormMenuPage;
using command::form::FormMenuState;
using command::form::FormMenuSubject;
using fuzz::require;

// What the form does with a confirmed row, as far as the popup sees it.
void confirm(FormMenuState& state, FormMenuSubject& subject) {
    if (!state.menu_choice || !state.menu) {
        return;
    }
    const std::size_t row = *state.menu_choice;
    switch (*state.menu) {
        case FormMenuPage::Actions:
            if (state.actions[row] == FormAction::ChangeKind) {
                state.show_kinds();
                state.menu_choice = 0;
            } else {
                state.close();
            }
            return;
        case FormMenuPage::Kinds:
            // The kind changes, or a question opens: the popup closes either way.
            subject.kind = state.kinds[row];
            state.close();
            return;
        case FormMenuPage::SaveIn:
            subject.save_in = row == 0 ? std::nullopt : std::optional<std::size_t>(row - 1);
            subject.save_in_unlisted = false;
            state.close();
            return;
    }
}

void check(const FormMenuState& state, const FormMenuSubject& subject) {
    require(!state.menu_choice || *state.menu_choice < state.rows());
    if (!state.menu) {
        require(!state.menu_choice && !state.pointer_step);
        return;
    }
    if (*state.menu != FormMenuPage::SaveIn) {
        require(subject.stored);
        require(!state.actions.empty() && state.actions.back() == FormAction::Discard);
    }
    require(std::ranges::find(state.kinds, subject.kind) == state.kinds.end());
    require(std::ranges::find(state.kinds, vault::ContentKind::Account) == state.kinds.end());
    if (*state.menu == FormMenuPage::Kinds) {
        require(state.kinds.size() == 5 && state.change_kind_row().has_value());
    }
    if (state.pointer_step) {
        require(*state.menu == FormMenuPage::Kinds && *state.pointer_step < state.actions.size());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    FormMenuSubject subject;
    subject.kind = static_cast<vault::ContentKind>(input.byte() % 7);
    const std::uint8_t flags = input.byte();
    subject.stored = (flags & 1) != 0 || (flags & 2) != 0;
    subject.bulk = (flags & 2) != 0;
    subject.spaces = input.byte() % 41;
    const std::uint8_t save_in = input.byte();
    if (save_in == 255) {
        subject.save_in_unlisted = true;
    } else if (save_in != 0 && subject.spaces > 0) {
        subject.save_in = (save_in - 1u) % subject.spaces;
    }

    FormMenuState state;
    while (!input.empty()) {
        const std::uint8_t op = input.byte();
        const std::uint8_t arg = input.byte();
        switch (op % 8) {
            case 0: {
                const auto page = static_cast<FormMenuPage>(arg % 3);
                const FormMenuState::Opened opened = state.open(page, (arg & 4) != 0, subject);
                if (page != FormMenuPage::SaveIn && !subject.stored) {
                    require(opened == FormMenuState::Opened::Ignored || !state.shown());
                }
                break;
            }
            case 1:
                state.close();
                break;
            case 2:
                state.move((arg & 1) != 0 ? 1 : -1);
                break;
            case 3:
                confirm(state, subject);
                break;
            case 4: {
                const bool from_kinds = state.menu == FormMenuPage::Kinds;
                const bool closed = state.back();
                if (from_kinds) {
                    require(!closed && state.menu == FormMenuPage::Actions);
                    require(state.menu_choice.has_value() &&
                            state.actions[*state.menu_choice] == FormAction::ChangeKind);
                } else {
                    require(closed && !state.shown());
                }
                break;
            }
            case 5:
            case 6:
                (void)state.hover(static_cast<FormMenuList>(arg % 3), (arg >> 2) % 8,
                                  (op & 1) == 0);
                break;
            case 7:
                state.fire_pointer_step();
                break;
        }
        check(state, subject);
    }
    return 0;
}
