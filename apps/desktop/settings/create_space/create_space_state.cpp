/*
 * Moves the create-space wizard by plain functions over one shared CreateSpaceState, each
 * returning the Effect the caller must carry out or nothing. Typed text and whole pastes both
 * reach the chips through add_all, which holds a family to its address limit. The step changes go
 * through next and back, which refuse to move while creating or sending; the text and chip
 * functions do not test for that, so their callers have to. create_request and progress_after then
 * shape what the background work receives and reports.
 */
#include "settings/create_space/create_space_state.h"

#include <algorithm>

#include "design/inputs/chip_text.h"
#include "vault/base/unicode.h"

namespace vorlamen::settings::create_space {
namespace {

// Blank pieces are skipped before the limit is tested, so a trailing separator after a family's
// fifth address raises no notice. A sixth real piece sets family_full and drops itself and
// everything after it.
void add_all(CreateSpaceState& state, std::span<const std::string_view> pieces) {
    const space::KnownEmails known(state.own_email, {});
    for (const std::string_view piece : pieces) {
        if (vault::is_blank(piece)) {
            continue;
        }
        if (state.kind == SpaceKind::Family && state.chips.size() >= family_addresses) {
            state.family_full = true;
            return;
        }
        add_invite_chip(state.chips, piece, known);
    }
}

}  // namespace

Effect next(CreateSpaceState& state) {
    if (state.busy()) {
        return Effect::None;
    }
    switch (state.step) {
        case CreateStep::Purpose:
            // A name step entered anew has not been tried yet.
            state.step = CreateStep::Name;
            state.name_required = false;
            return Effect::FocusName;
        case CreateStep::Name:
            if (vault::is_blank(state.name)) {
                state.name_required = true;
                return Effect::None;
            }
            state.step = CreateStep::People;
            return Effect::FocusPeople;
        // The text still in the input counts too: it is committed first, so an invalid last
        // address keeps the wizard here.
        case CreateStep::People:
            commit_people(state, true);
            return state.chips.any_invalid() ? Effect::None : Effect::Create;
    }
    return Effect::None;
}

Effect back(CreateSpaceState& state) {
    if (state.busy()) {
        return Effect::None;
    }
    // Past the busy test the phase can only be Idle or Failed, so this drops nothing but a
    // failure.
    state.phase = Idle{};
    switch (state.step) {
        case CreateStep::Purpose:
            return Effect::Close;
        case CreateStep::Name:
            state.step = CreateStep::Purpose;
            return Effect::FocusView;
        case CreateStep::People:
            state.step = CreateStep::Name;
            return Effect::FocusName;
    }
    return Effect::None;
}

Effect choose_kind(CreateSpaceState& state, SpaceKind kind) {
    if (state.busy()) {
        return Effect::None;
    }
    state.kind = kind;
    state.family_full = false;
    // The addresses added last go first: seven chips become five and family_full tells why.
    // Choosing Business keeps the whole list.
    if (kind == SpaceKind::Family && state.chips.size() > family_addresses) {
        while (state.chips.size() > family_addresses) {
            state.chips.remove_last();
        }
        state.family_full = true;
    }
    return next(state);
}

void commit_people(CreateSpaceState& state, bool all) {
    if (all) {
        if (vault::is_blank(state.people_text)) {
            return;
        }
        // A moved-from string has no specified content, so the input's text is cleared explicitly.
        const std::string typed = std::move(state.people_text);
        state.people_text.clear();
        add_all(state, space::split_invite_text(typed));
        return;
    }
    const std::string typed = state.people_text;
    design::ChipText split = design::split_chip_text(typed);
    // Nothing is finished yet, so only the note about an earlier address goes away as typing
    // continues.
    if (split.finished.empty()) {
        state.chips.note = space::InviteNote::None;
        return;
    }
    add_all(state, split.finished);
    state.people_text = std::move(split.rest);
}

void remove_chip(CreateSpaceState& state, std::size_t index) {
    state.chips.remove(index);
    // Removing a chip makes room again, so the limit notice no longer holds.
    state.family_full = false;
}

void remove_last_chip(CreateSpaceState& state) {
    state.chips.remove_last();
    state.family_full = false;
}

void on_name_text(CreateSpaceState& state, std::string_view text) {
    state.name = cut_to_scalars(text, max_space_name);
    state.name_required = false;
}

void on_people_text(CreateSpaceState& state, std::string_view text) {
    state.people_text = std::string(text);
    commit_people(state, false);
}

// It takes two presses to leave with text typed: the first commits it, the second finds the input
// blank and continues.
Effect on_people_enter(CreateSpaceState& state) {
    if (vault::is_blank(state.people_text)) {
        return next(state);
    }
    commit_people(state, true);
    return Effect::None;
}

Effect on_enter_key(CreateSpaceState& state) {
    return state.step == CreateStep::Purpose ? next(state) : Effect::None;
}

bool may_dismiss(const CreateSpaceState& state) noexcept {
    return !state.busy();
}

// With limit 1, "éa" (bytes C3 A9 61) counts C3, skips A9 and stops at 61, giving the two bytes of
// "é"; a character is never split.
std::string cut_to_scalars(std::string_view text, std::size_t limit) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Every byte that is not a continuation byte starts a scalar value.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (count == limit) {
                return std::string(text.substr(0, i));
            }
            ++count;
        }
    }
    return std::string(text);
}

CreateRequest create_request(const CreateSpaceState& state) {
    return {state.kind, std::string(vault::trim(state.name)), emails_from_chips(state.chips)};
}

// One is added for counting from 1 and one for moving to the next invitation: of 3, index 0 gives
// 2 of 3, and index 2 gives min(4, 3), so 3 of 3.
Sending progress_after(std::size_t index, std::size_t total) noexcept {
    return {static_cast<std::uint32_t>(std::min(index + 2, total)),
            static_cast<std::uint32_t>(total)};
}

}  // namespace vorlamen::settings::create_space
