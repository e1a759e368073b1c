/*
 * Works out the people shown on a group's card and those its add field offers, by matching the
 * group's member ids against the space's members. Results are rebuilt on each call and nothing is
 * cached.
 */
#include "settings/space/group_suggestions.h"

#include <algorithm>

#include "base/i18n/translate.h"
#include "vault/base/unicode.h"

namespace vorlamen::settings::space {

std::vector<GroupSuggestion> suggest_for_group(const std::vector<SpaceMember>& members,
                                               const SpaceGroup& group, std::string_view typed) {
    const vault::SecretString query = vault::to_lower_case(vault::trim(typed));
    std::vector<GroupSuggestion> offered;
    for (const SpaceMember& member : members) {
        // Tested before each member, so the scan ends at the sixth match and later members are not
        // lower-cased at all.
        if (offered.size() == max_group_suggestions) {
            break;
        }
        if (std::ranges::find(group.member_ids, member.user_id) != group.member_ids.end()) {
            continue;
        }
        const std::string& name = display_name(member);
        const bool matches =
            query.view().empty() ||
            vault::to_lower_case(name).view().find(query.view()) != std::string_view::npos ||
            vault::to_lower_case(member.email).view().find(query.view()) != std::string_view::npos;
        if (matches) {
            offered.push_back({member.user_id, name});
        }
    }
    return offered;
}

std::vector<const SpaceMember*> group_people(const std::vector<SpaceMember>& members,
                                             const SpaceGroup& group) {
    // The lower-cased name is made once per person here, not again at each comparison of the sort.
    struct Keyed {
        std::string key;
        const SpaceMember* member;
    };
    std::vector<Keyed> people;
    for (const vault::IdBytes& id : group.member_ids) {
        const auto found = std::ranges::find(members, id, &SpaceMember::user_id);
        if (found != members.end()) {
            // The pointer refers into the caller's `members`, so the returned list is valid only
            // while that vector is neither changed nor destroyed.
            people.push_back(
                {std::string(vault::to_lower_case(display_name(*found)).view()), &*found});
        }
    }
    std::ranges::stable_sort(people, {}, &Keyed::key);
    std::vector<const SpaceMember*> sorted;
    sorted.reserve(people.size());
    for (const Keyed& person : people) {
        sorted.push_back(person.member);
    }
    return sorted;
}

std::string group_count_text(const SpaceGroup& group) {
    const std::size_t count = group.member_ids.size();
    // Zero takes the plural text along with two and more.
    if (count == 1) {
        return i18n::translate("spaceWindow.personOne");
    }
    const std::string number = std::to_string(count);
    return i18n::translate("spaceWindow.personMany", {{"count", number}});
}

}  // namespace vorlamen::settings::space
