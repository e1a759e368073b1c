// The move arithmetic on arbitrary bytes: the items' places, the stored spaces with their roles
// and grants, a target and a series of keys. Properties: `mixed` only without a common space; the
// common space never offered; the personal vault offered unless every item is personal; every
// member space offered, no managed one without the current grant; the selection below the
// count; no request for an item already at the target; the toast follows the counts.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "command/list_math/move_plan.h"
#include "fuzz_check.h"
#include "fuzz_input.h"

namespace {

using namespace vorlamen::command;
using vorlamen::fuzz::FuzzInput;
using vorlamen::fuzz::require;

vorlamen::vault::IdBytes space_id(std::uint8_t n) {
    vorlamen::vault::IdBytes id{};
    id[0] = n;
    return id;
}

// A place among four spaces, or personal.
ItemPlace place_of(std::uint8_t byte) {
    const std::uint8_t n = byte % 5;
    return n == 0 ? ItemPlace{} : ItemPlace{space_id(n)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    std::vector<ItemPlace> places(1 + input.byte() % 16);
    for (ItemPlace& place : places) {
        place = place_of(input.byte());
    }
    std::vector<SpaceCandidate> spaces(input.byte() % 12);
    for (SpaceCandidate& space : spaces) {
        const std::uint8_t flags = input.byte();
        space = {space_id(1 + flags % 6), (flags & 0x40) != 0, (flags & 0x80) != 0};
    }

    const CommonPlace place = common_place(places);
    require(!place.mixed || !place.current.has_value());
    bool all_personal = true;
    for (const ItemPlace& p : places) {
        all_personal = all_personal && !p.has_value();
    }
    require(personal_offered(place) == !all_personal);

    const std::vector<std::size_t> offered = offered_spaces(spaces, place);
    for (std::size_t i = 0; i < spaces.size(); ++i) {
        const bool is_offered = std::find(offered.begin(), offered.end(), i) != offered.end();
        const bool present = place.current == spaces[i].id;
        if (present || (spaces[i].manages && !spaces[i].can_manage_keys)) {
            require(!is_offered);
        } else {
            require(is_offered);
        }
    }

    std::vector<ItemPlace> targets;
    if (personal_offered(place)) {
        targets.emplace_back();
    }
    for (std::size_t index : offered) {
        targets.emplace_back(spaces[index].id);
    }

    std::size_t selected = 0;
    bool confirming = false;
    const std::size_t keys = input.byte() % 32;
    for (std::size_t k = 0; k < keys; ++k) {
        const std::uint8_t key = input.byte();
        switch (key % 4) {
            case 0:
                selected = step_move_selection(selected, targets.size(), +1, confirming);
                break;
            case 1:
                selected = step_move_selection(selected, targets.size(), -1, confirming);
                break;
            case 2:
                if (auto chosen = chosen_target(key / 4 % 12, targets.size(), confirming)) {
                    selected = *chosen;
                    confirming = true;
                }
                break;
            default:
                confirming = !confirming && !targets.empty();
                break;
        }
        require(targets.empty() || selected < targets.size());
    }

    if (!targets.empty()) {
        const ItemPlace& target = targets[selected];
        const DescriptionChoice description =
            move_description_key(places.size(), place, !target.has_value());
        require(!description.key.empty());
        require(!description.uses_from || place.current.has_value());
        for (const ItemPlace& from : places) {
            if (!needs_move(from, target)) {
                require(from == target);
            }
        }
    }

    const std::size_t moved = input.byte();
    const std::size_t failed = input.byte();
    const MoveToast toast = move_toast(moved, failed);
    require((toast == MoveToast::Failed) == (moved == 0));
    require((toast == MoveToast::MovedSome) == (moved > 0 && failed > 0));
    require((toast == MoveToast::MovedOne) == (moved == 1 && failed == 0));
    return 0;
}
