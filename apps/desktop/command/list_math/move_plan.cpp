/*
 * Decides how a move of items is offered, described, steered and reported, without carrying it
 * out. `common_place` condenses the items' places into one value, and the target filters and
 * description choosers work from that value. The chooser's selection and digit keys are handled as
 * plain indexes, and a batch's counts become a toast and then its text key. Nothing is stored
 * between calls.
 */
#include "command/list_math/move_plan.h"

#include <algorithm>

namespace vorlamen::command {

CommonPlace common_place(std::span<const ItemPlace> places) noexcept {
    if (places.empty()) {
        return {};
    }
    const ItemPlace& first = places.front();
    // Comparing with the first place is enough. Personal items are empty optionals and equal one
    // another, so an all-personal selection also lands in the "same" case with `current` none.
    const bool same = std::all_of(places.begin(), places.end(),
                                  [&](const ItemPlace& place) { return place == first; });
    if (same) {
        return CommonPlace{first, false};
    }
    return CommonPlace{std::nullopt, true};
}

bool personal_offered(const CommonPlace& place) noexcept {
    // With `current` none, only `mixed` tells a scattered selection from an all-personal one.
    return place.current.has_value() || place.mixed;
}

std::vector<std::size_t> offered_spaces(std::span<const SpaceCandidate> spaces,
                                        const CommonPlace& place) {
    std::vector<std::size_t> offered;
    for (std::size_t i = 0; i < spaces.size(); ++i) {
        const SpaceCandidate& space = spaces[i];
        if (space.manages && !space.can_manage_keys) {
            continue;
        }
        // An empty `current` equals no id, so a personal or mixed selection rules out no space
        // here.
        if (place.current == space.id) {
            continue;
        }
        // The index refers to the caller's full `spaces`, not to the filtered list, so the two
        // numberings part once a space is skipped.
        offered.push_back(i);
    }
    return offered;
}

DescriptionChoice move_description_key(std::size_t item_count, const CommonPlace& place,
                                       bool target_personal) noexcept {
    const bool in_space = place.current.has_value();
    // A count of 0 takes the single-item texts too, and `mixed` is not looked at here.
    if (item_count <= 1) {
        if (in_space && !target_personal) {
            return {"spaces.moveBetweenDescription", false, true, false};
        }
        if (in_space) {
            return {"spaces.moveOutDescription", true, false, false};
        }
        return {"spaces.moveDescription", false, false, false};
    }
    // Tested before the rest because a mixed selection has no `current` and would otherwise get
    // the text for personal items.
    if (place.mixed) {
        if (target_personal) {
            return {"bulk.moveMixedOutDescription", false, false, true};
        }
        return {"bulk.moveMixedDescription", false, false, true};
    }
    if (in_space && !target_personal) {
        return {"bulk.moveBetweenDescription", false, true, true};
    }
    if (in_space) {
        return {"bulk.moveOutDescription", true, false, true};
    }
    return {"bulk.moveDescription", false, false, true};
}

DescriptionChoice confirm_description_key(std::size_t item_count, const CommonPlace& place,
                                          bool target_personal) noexcept {
    // A mixed selection bound for the personal vault has no single space to name, so it falls
    // through to the ordinary description.
    if (place.current.has_value() && target_personal) {
        if (item_count <= 1) {
            return {"spaces.moveOutConfirm", true, false, false};
        }
        return {"bulk.moveOutConfirm", true, false, false};
    }
    return move_description_key(item_count, place, target_personal);
}

std::size_t step_move_selection(std::size_t selected, std::size_t count, int step,
                                bool confirming) noexcept {
    if (count == 0) {
        return 0;
    }
    // Relies on the zero check above: `count - 1` would wrap round for an empty list. A selection
    // left at 7 when 3 targets remain becomes 2.
    const std::size_t at = std::min(selected, count - 1);
    if (confirming) {
        return at;
    }
    if (step > 0) {
        // With 3 targets, 2 steps to 0. Only the sign of `step` matters, not its size.
        return (at + 1) % count;
    }
    if (step < 0) {
        return at == 0 ? count - 1 : at - 1;
    }
    return at;
}

std::optional<std::size_t> chosen_target(std::uint32_t number, std::size_t count,
                                         bool confirming) noexcept {
    // Zero has to be refused before the subtraction below, which would wrap it to a huge index.
    if (number == 0 || confirming || number > count) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(number) - 1;
}

std::optional<std::uint32_t> row_digit(std::size_t row) noexcept {
    if (row >= 9) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(row + 1);
}

bool needs_move(const ItemPlace& from, const ItemPlace& target) noexcept {
    return from != target;
}

MoveToast move_toast(std::size_t moved, std::size_t failed) noexcept {
    // Checked before `failed`, so a batch that moved nothing reports failure even when no item
    // counted as failed.
    if (moved == 0) {
        return MoveToast::Failed;
    }
    if (failed > 0) {
        return MoveToast::MovedSome;
    }
    return moved == 1 ? MoveToast::MovedOne : MoveToast::MovedMany;
}

std::string_view move_toast_key(MoveToast toast) noexcept {
    switch (toast) {
        case MoveToast::Failed:
            return "spaces.moveFailed";
        case MoveToast::MovedOne:
            return "spaces.moved";
        case MoveToast::MovedMany:
            return "bulk.moved";
        case MoveToast::MovedSome:
            return "bulk.movedSome";
    }
    // Reached only by a value that is none of the enumerators.
    return "spaces.moveFailed";
}

}  // namespace vorlamen::command
