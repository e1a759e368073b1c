#pragma once

// The people of a group's card and the people its add field offers.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "settings/space/loaded_space.h"

namespace vorlamen::settings::space {

inline constexpr std::size_t max_group_suggestions = 6;

struct GroupSuggestion {
    vault::IdBytes user_id{};
    std::string name;
    friend bool operator==(const GroupSuggestion&, const GroupSuggestion&) = default;
};

// Members of the space outside the group, in the members' order, whose lower-cased name or
// e-mail contains the trimmed, lower-cased `typed` text (everyone when it is empty); at most
// `max_group_suggestions`. People invited but not joined are not members, so never offered.
[[nodiscard]] std::vector<GroupSuggestion> suggest_for_group(
    const std::vector<SpaceMember>& members, const SpaceGroup& group, std::string_view typed);

// The members the group holds, sorted by lower-cased display name byte by byte, stably; ids
// that are not members of the space are left out.
[[nodiscard]] std::vector<const SpaceMember*> group_people(const std::vector<SpaceMember>& members,
                                                           const SpaceGroup& group);

// "1 person" for exactly one member id, else "N people"; every id counts, members or not.
[[nodiscard]] std::string group_count_text(const SpaceGroup& group);

}  // namespace vorlamen::settings::space
