// A space's page record and the People tab's order on arbitrary details: members with any
// roles, names, flags and avatar versions, groups naming any of them, invitations with any
// expiry text, outside people, and a viewer id that may or may not be among the members. The
// record keeps every member in the answer's order, and the order is a permutation of them that
// puts, by a plain model of the rules, the rows that wait for a manager first, then the viewer,
// then owners, admins and members, then lower-cased display names in byte order, ties in the
// record's order; the waiting count is the number of rows that wait.

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string>
#include <tuple>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "settings/space/loaded_space.h"
#include "settings/space/people_order.h"
#include "vault/base/unicode.h"

namespace {

using namespace vorlamen;

vault::IdBytes small_id(fuzz::FuzzInput& input) {
    vault::IdBytes id{};
    id[15] = static_cast<std::uint8_t>(input.u64() % 8);  // few ids, so they collide
    return id;
}

vault::SpaceRole role(fuzz::FuzzInput& input) {
    return static_cast<vault::SpaceRole>(input.u64() % 3);
}

// Whether the row waits for a manager: only for an owner or admin viewer, never on their own row;
// for a space key an admin or owner lacks, a confirmation the space asks for, or a member who
// sees nothing.
bool waits(const settings::space::LoadedSpace& space, const settings::space::SpaceMember& member) {
    if (space.viewer_role == vault::SpaceRole::Member || member.is_self) {
        return false;
    }
    return (member.needs_space_key && member.role != vault::SpaceRole::Member) ||
           (space.confirm_members && !member.confirmed) || member.sees_nothing;
}

int role_rank(vault::SpaceRole role) {
    return role == vault::SpaceRole::Owner ? 0 : role == vault::SpaceRole::Admin ? 1 : 2;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    sync::SpaceDetail detail;
    detail.space.name = std::string(input.sized_text());
    detail.space.role = role(input);
    const std::uint64_t flags = input.u64();
    detail.space.family = (flags & 1) != 0;
    detail.space.confirm_members = (flags & 2) != 0;
    const vault::IdBytes viewer = small_id(input);
    const std::size_t members = input.u64() % 12;
    for (std::size_t i = 0; i < members && !input.empty(); ++i) {
        sync::SpaceMember member;
        member.user_id = small_id(input);
        member.email = std::string(input.sized_text());
        const std::uint64_t bits = input.u64();
        if ((bits & 1) != 0) {
            member.name = std::string(input.sized_text());
        }
        if ((bits & 2) != 0) {
            member.avatar_version = input.u64();
        }
        member.confirmed = (bits & 4) != 0;
        member.needs_space_key = (bits & 8) != 0;
        member.role = role(input);
        detail.members.push_back(std::move(member));
    }
    if (!input.empty()) {
        sync::GroupDetail group;
        group.id = small_id(input);
        group.members.push_back(
            {.role = sync::GroupRole::Member, .current = true, .user_id = small_id(input)});
        detail.groups.push_back(std::move(group));
    }
    while (!input.empty() && detail.invitations.size() < 4) {
        detail.invitations.push_back({.id = small_id(input),
                                      .email = std::string(input.sized_text()),
                                      .role = role(input),
                                      .expires_at = std::string(input.sized_text())});
    }

    const auto reads = settings::space::side_reads(detail, viewer);
    settings::space::SideResults results;
    for (const auto& checked : reads.member_checks) {
        results.see_nothing.push_back(checked);
    }
    const auto loaded = settings::space::build_loaded_space(detail, results, viewer);
    fuzz::require(loaded.members.size() == detail.members.size());
    fuzz::require(loaded.invitations.size() == detail.invitations.size());
    for (std::size_t i = 0; i < loaded.members.size(); ++i) {
        fuzz::require(loaded.members[i].user_id == detail.members[i].user_id);
        fuzz::require(loaded.members[i].is_self == (detail.members[i].user_id == viewer));
    }

    auto order = settings::space::sort_members(loaded);
    const auto key = [&](std::size_t index) {
        const settings::space::SpaceMember& member = loaded.members[index];
        const std::string& name = member.name ? *member.name : member.email;
        return std::tuple(!waits(loaded, member), !member.is_self, role_rank(member.role),
                          std::string(vault::to_lower_case(name).view()));
    };
    for (std::size_t i = 1; i < order.size(); ++i) {
        const auto before = key(order[i - 1]);
        const auto after = key(order[i]);
        fuzz::require(before < after || (before == after && order[i - 1] < order[i]));
    }
    std::size_t waiting_rows = 0;
    for (const auto& member : loaded.members) {
        waiting_rows += waits(loaded, member) ? 1 : 0;
        fuzz::require(settings::space::waiting_state(loaded, member).has_value() ==
                      waits(loaded, member));
    }
    fuzz::require(settings::space::attention_count(loaded) == waiting_rows);
    std::ranges::sort(order);
    std::vector<std::size_t> all(loaded.members.size());
    std::iota(all.begin(), all.end(), std::size_t{0});
    fuzz::require(order == all);
    const std::size_t waiting = settings::space::attention_count(loaded);
    fuzz::require(waiting <= loaded.members.size());
    if (loaded.viewer_role == vault::SpaceRole::Member) {
        fuzz::require(waiting == 0);
    }
    return 0;
}
