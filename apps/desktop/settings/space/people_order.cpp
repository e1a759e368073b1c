/*
 * Derives what the People tab shows from a loaded space: who waits for what, the order of the
 * rows, the card's title and the role changes on offer. waiting_state is the base: sort_members,
 * attention_count and people_order all ask it, so that the rows, the count and the order agree.
 * The functions only read the space, so people_order has to be run again after the space changes.
 */
#include "settings/space/people_order.h"

#include <algorithm>
#include <numeric>
#include <string_view>

#include "base/i18n/translate.h"
#include "vault/base/unicode.h"

namespace vorlamen::settings::space {

// The order of the tests decides. An unconfirmed admin without the space key gives Key; a plain
// member in the same position skips that test and gives Confirm, provided the space confirms its
// members.
std::optional<WaitingState> waiting_state(const LoadedSpace& space, const SpaceMember& member) {
    if (!manages(space.viewer_role) || member.is_self) {
        return std::nullopt;
    }
    if (member.needs_space_key && member.role != vault::SpaceRole::Member) {
        return WaitingState::Key;
    }
    if (space.confirm_members && !member.confirmed) {
        return WaitingState::Confirm;
    }
    if (member.sees_nothing) {
        return WaitingState::Group;
    }
    return std::nullopt;
}

std::vector<SpaceMember> clone_people(const std::vector<SpaceMember>& members) {
    return members;
}

std::vector<std::size_t> sort_members(const LoadedSpace& space) {
    struct Key {
        bool waits;
        bool self;
        std::uint8_t rank;
        std::string name;
    };
    // Keys are built once per member, at the member's index, so that comparing does not lower-case
    // names again and again.
    std::vector<Key> keys;
    keys.reserve(space.members.size());
    for (const auto& member : space.members) {
        const auto lowered = vault::to_lower_case(display_name(member));
        keys.push_back({.waits = waiting_state(space, member).has_value(),
                        .self = member.is_self,
                        .rank = page_rank(member.role),
                        .name = std::string(lowered.view())});
    }
    std::vector<std::size_t> order(space.members.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Each field decides only when those before it are equal. A waiting member "zoe" comes before
    // the viewer, and the viewer before an owner "adam" who does not wait. Stable sorting over the
    // ascending indexes leaves full ties in load order.
    std::ranges::stable_sort(order, [&](std::size_t a, std::size_t b) {
        const Key& x = keys[a];
        const Key& y = keys[b];
        if (x.waits != y.waits) {
            return x.waits;
        }
        if (x.self != y.self) {
            return x.self;
        }
        if (x.rank != y.rank) {
            return x.rank < y.rank;
        }
        return std::string_view(x.name) < std::string_view(y.name);
    });
    return order;
}

std::string member_card_title(const LoadedSpace& space) {
    const auto count = std::to_string(space.members.size());
    // Tested before the single-person case, so a manager alone in a family reads 1 of 6.
    // Invitations are not in this count, though family_full adds them: 4 members and 2 invitations
    // are titled 4 of 6 and still fill the family.
    if (space.family && manages(space.viewer_role)) {
        const auto limit = std::to_string(family_limit);
        return i18n::translate("spaceWindow.familyPeople", {{.name = "count", .value = count},
                                                            {.name = "limit", .value = limit}});
    }
    if (space.members.size() == 1) {
        return i18n::translate("spaceWindow.personOne");
    }
    return i18n::translate("spaceWindow.personMany", {{.name = "count", .value = count}});
}

bool family_full(const LoadedSpace& space) noexcept {
    return space.family && space.members.size() + space.invitations.size() >= family_limit;
}

std::size_t attention_count(const LoadedSpace& space) {
    return static_cast<std::size_t>(std::ranges::count_if(space.members, [&](const auto& member) {
        return waiting_state(space, member).has_value();
    }));
}

bool may_change_role(vault::SpaceRole viewer, const SpaceMember& member) noexcept {
    if (member.is_self || !manages(viewer)) {
        return false;
    }
    return viewer == vault::SpaceRole::Owner || member.role != vault::SpaceRole::Owner;
}

std::optional<ChangeRole> choose_role(const SpaceMember& member, vault::SpaceRole picked) {
    if (picked == member.role) {
        return std::nullopt;
    }
    // Owner to Member asks for the password because of the old role, Member to Admin because of
    // the new one; Admin to Member meets neither test.
    return ChangeRole{.name = display_name(member),
                      .user_id = member.user_id,
                      .ask_password = member.role == vault::SpaceRole::Owner ||
                                      picked != vault::SpaceRole::Member,
                      .role = picked};
}

ChangeRole make_member(const SpaceMember& member) {
    return ChangeRole{.name = display_name(member),
                      .user_id = member.user_id,
                      .ask_password = false,
                      .role = vault::SpaceRole::Member};
}

PeopleOrder people_order(const LoadedSpace& space) {
    PeopleOrder result{
        .order = sort_members(space), .waiting = {}, .title = member_card_title(space)};
    // Filled in load order, not in row order: if `order` starts with 2, the first row's state is
    // waiting[2].
    result.waiting.reserve(space.members.size());
    for (const auto& member : space.members) {
        result.waiting.push_back(waiting_state(space, member));
    }
    return result;
}

}  // namespace vorlamen::settings::space
