/*
 * Checks who is offered for a group, how the group's people are listed and how its size reads.
 * Small in-memory member lists and groups are matched by id, and results are compared through
 * names rather than whole records. A member without a name stands under the e-mail address.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/space/group_suggestions.h"

namespace vorlamen::settings::space {
namespace {

// Different values of n give different ids, since n fills one byte and the rest stay zero.
vault::IdBytes id_of(std::uint8_t n) {
    vault::IdBytes id{};
    id[15] = n;
    return id;
}

SpaceMember member(std::uint8_t n, std::string email, std::optional<std::string> name = {}) {
    SpaceMember m;
    m.user_id = id_of(n);
    m.email = std::move(email);
    m.name = std::move(name);
    return m;
}

std::vector<std::string> names(const std::vector<GroupSuggestion>& offered) {
    std::vector<std::string> out;
    for (const auto& entry : offered) {
        out.push_back(entry.name);
    }
    return out;
}

TEST(GroupSuggestions, OfferMembersOutsideTheGroupMatchingEitherCase) {
    const std::vector<SpaceMember> members{
        member(1, "ana@example.com", "Ana"),  member(2, "bo@example.com"),
        member(3, "cy@work.org", "Cy Öberg"), member(4, "di@example.com", "Di"),
        member(5, "ed@example.com", "Ed"),    member(6, "fa@example.com", "Fa"),
        member(7, "gu@example.com", "Gu"),    member(8, "hu@example.com", "Hu"),
    };
    // Ana is in the group, so seven people remain for the empty text and the cap of six drops Hu.
    const SpaceGroup group{.name = "Finance", .member_ids = {id_of(1)}, .group_id = id_of(40)};
    struct Case {
        const char* typed;
        std::vector<std::string> offered;
    };
    for (const Case& c : std::vector<Case>{
             {"", {"bo@example.com", "Cy Öberg", "Di", "Ed", "Fa", "Gu"}},  // six at most
             {"  WORK  ", {"Cy Öberg"}},                                    // e-mail, trimmed
             {"ÖBERG", {"Cy Öberg"}},                                       // beyond ASCII
             {"ana", {}},                                                   // already in it
             {"zz", {}},
         }) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(names(suggest_for_group(members, group, c.typed)), c.offered);
    }
    // The record carries the member's id beside the shown name; front() needs a non-empty result,
    // which "bo" gives.
    EXPECT_EQ(suggest_for_group(members, group, "bo").front().user_id, id_of(2));
}

TEST(GroupSuggestions, GroupPeopleSortByNameAndSkipStrangers) {
    const std::vector<SpaceMember> members{
        member(1, "zed@example.com", "zed"), member(2, "b@example.com", "Bo"),
        member(3, "bob@example.com", "bob"), member(4, "b2@example.com", "BO")};
    // Id 9 belongs to no member and is skipped. Id 4 stands before id 2 here but after it in
    // members, so BO before Bo follows the group.
    const SpaceGroup group{.name = "G",
                           .member_ids = {id_of(1), id_of(9), id_of(3), id_of(4), id_of(2)},
                           .group_id = {}};
    std::vector<std::string> sorted;
    for (const SpaceMember* person : group_people(members, group)) {
        sorted.push_back(display_name(*person));
    }
    // A prefix sorts first; equal names keep the group's order.
    EXPECT_EQ(sorted, (std::vector<std::string>{"BO", "Bo", "bob", "zed"}));
}

TEST(GroupSuggestions, CountEveryMemberId) {
    SpaceGroup group;
    EXPECT_EQ(group_count_text(group), "0 people");
    // No member list is passed, so an id counts even when no person is known for it.
    group.member_ids = {id_of(9)};
    EXPECT_EQ(group_count_text(group), "1 person");
    group.member_ids.push_back(id_of(8));
    EXPECT_EQ(group_count_text(group), "2 people");
}

}  // namespace
}  // namespace vorlamen::settings::space
