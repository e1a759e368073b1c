/*
 * Pins what the share panel shows and does, by feeding its free functions hand-made answers and
 * states and comparing the results. The first tests pass an access answer and the space's groups
 * through build_share_access, which returns the rows to list and also fills a name table that
 * turns typed names into ids. The suggestion test feeds that same result, with a sheet's state, to
 * the lookup for typed text. The remaining tests cover text rules, key handling, menus, row
 * merging and counts on their own, with no vault or window.
 */
#include "command/details/share/share_panel.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/i18n/translate.h"
#include "command/row_actions/share_level.h"

namespace vorlamen::command::details {
namespace {

using account::sharing::RecipientKind;
using backup::ShareRow;
using vault::ItemPermission;

// Every byte is set to n, so ids with different n differ and the same n always gives an equal id.
// Tests rely on this to follow one id from an answer to a row or a name.
vault::IdBytes id_of(std::uint8_t n) {
    vault::IdBytes id{};
    id.fill(n);
    return id;
}

// member has three states, and leaving it out is not the same as false: only a given false is
// expected to cap the person at Edit. Self and deleted marks are not parameters, so tests set them
// on the returned value.
sync::AccessPerson person(std::string email, std::uint8_t id, ItemPermission level,
                          std::optional<bool> member = std::nullopt) {
    sync::AccessPerson p;
    p.email = std::move(email);
    p.user_id = id_of(id);
    p.level = level;
    p.member = member;
    return p;
}

// "Sales" and "sales" fold to one name key but have different ids, which lets tests tell matching
// by name from matching by id. The id 9 belongs to the everyone group and is the one the space row
// must carry.
SpaceGroups team_groups() {
    SpaceGroups space;
    space.name = "Team";
    space.groups = {{"Sales", id_of(10), 0}, {"sales", id_of(11), 0}, {"Ops", id_of(12), 0}};
    space.key_ring_loaded = true;
    space.everyone_id = id_of(9);
    return space;
}

class SharePanelTest : public ::testing::Test {
  protected:
    // The expected texts below are English literals such as "Can view", so the locale is set
    // before each test.
    void SetUp() override { i18n::set_current_locale("en"); }
};

TEST_F(SharePanelTest, TheShareListKeepsTheAnswersOrderAndLeavesOutSelfAndDeleted) {
    sync::ItemAccess answer;
    answer.everyone_level = ItemPermission::Edit;
    answer.owner_space = id_of(1);
    answer.space_members = 12;
    answer.groups = {{"Ops", id_of(12), ItemPermission::View}};
    // Self and the deleted person stand first and third among the people, so the two kept ones
    // must close up without changing their order.
    auto self = person("me@example.org", 2, ItemPermission::Manage);
    self.is_self = true;
    auto gone = person("gone@example.org", 3, ItemPermission::View);
    gone.deleted = true;
    answer.people = {self, person("Ana@Example.org", 4, ItemPermission::Edit, false), gone,
                     person("bo@example.org", 5, ItemPermission::Manage, true)};
    ShareNames names;
    const ShareAccess access = build_share_access(answer, team_groups(), names);

    // One space row, one group and two of the four people make 4. The check is an ASSERT because
    // the lines after it index up to 3.
    ASSERT_EQ(access.grantees.size(), 4u);
    // The space row has empty texts and carries the everyone id 9, not the owner space's id 1.
    EXPECT_EQ(access.grantees[0],
              (ShareRow{ShareRow::Kind::Space, "", "", false, ItemPermission::Edit, id_of(9)}));
    EXPECT_EQ(access.grantees[1], (ShareRow{ShareRow::Kind::Group, "Ops", "Ops", false,
                                            ItemPermission::View, id_of(12)}));
    // The row keeps the address as it was written; only the lookup key for the same person is
    // lower-cased.
    EXPECT_EQ(access.grantees[2].recipient, "Ana@Example.org");
    EXPECT_TRUE(access.grantees[2].at_most_edit);  // member given and false
    EXPECT_FALSE(access.grantees[3].at_most_edit);
    EXPECT_EQ(access.space_name, "Team");
    EXPECT_EQ(access.space_people, 12u);
    EXPECT_TRUE(access.everyone_offered);

    // Keys start with their kind, so a group and a person of the same name can't collide. Groups
    // get keys from the whole space, not just from the grants: "sales" is claimed although only
    // Ops was granted.
    EXPECT_EQ(names.find("space"), id_of(9));
    EXPECT_EQ(names.find("group:ops"), id_of(12));
    EXPECT_EQ(names.find("person:ana@example.org"), id_of(4));
    EXPECT_EQ(names.find("person:me@example.org"), std::nullopt);
    // Two groups whose names differ only in case claim one key: it resolves to nothing.
    EXPECT_TRUE(names.ambiguous("group:sales"));
    EXPECT_EQ(names.find("group:sales"), std::nullopt);
}

TEST_F(SharePanelTest, AnItemInNoSpaceHasNoSpaceKeysAndTheListIsRebuilt) {
    sync::ItemAccess answer;
    answer.people = {person("c@example.org", 7, ItemPermission::View)};
    ShareNames names;
    // A leftover entry: the build must clear the table it is handed, not add to it.
    names.insert("group:old", id_of(1));
    const ShareAccess access = build_share_access(answer, std::nullopt, names);
    EXPECT_FALSE(access.space_name.has_value());
    // The one name left is the person's, so the old group is gone and no space key was added.
    EXPECT_EQ(names.size(), 1u);
    EXPECT_EQ(names.find("space"), std::nullopt);
    // A space the vault does not store (locked, say) still counts as a space, unnamed.
    answer.owner_space = id_of(1);
    // An empty name and no name mean different things: "" is an item in a space whose name is
    // unknown, while nullopt is an item in no space.
    EXPECT_EQ(build_share_access(answer, std::nullopt, names).space_name, "");
}

// Names rebuilt over the last answer's reuse its entries: after each answer they must be the names
// a fresh build makes, with no key, id or ambiguity left over from the answer before.
TEST_F(SharePanelTest, RebuiltNamesAreTheNamesOfTheLatestAnswer) {
    auto answer_of = [](std::vector<sync::AccessPerson> people,
                        std::vector<sync::AccessGroup> groups) {
        sync::ItemAccess answer;
        answer.owner_space = id_of(1);
        answer.people = std::move(people);
        answer.groups = std::move(groups);
        return answer;
    };
    // Present in answers 0 and 2 with ids 4 and 9, absent from answer 1. A leftover would show as
    // a surviving key after answer 1 or as the old id after answer 2.
    const std::string long_address = "someone.with.a.rather.long.address@example.org";
    const sync::ItemAccess answers[] = {
        answer_of({person(long_address, 4, ItemPermission::View),
                   person("Ana@Example.org", 5, ItemPermission::Edit)},
                  {{"Ops", id_of(12), ItemPermission::View}}),
        // "ana" now claimed by two ids: ambiguous; the long address gone, "ops" another id.
        answer_of({person("ana@example.org", 5, ItemPermission::Edit),
                   person("ANA@example.org", 6, ItemPermission::View)},
                  {{"OPS", id_of(13), ItemPermission::View}}),
        // One id again for "ana", and more names than the entries kept.
        answer_of({person("ana@example.org", 6, ItemPermission::Edit),
                   person("b@example.org", 7, ItemPermission::View),
                   person("c@example.org", 8, ItemPermission::View),
                   person(long_address, 9, ItemPermission::Manage)},
                  {}),
        answer_of({}, {}),
    };
    const std::optional<SpaceGroups> spaces[] = {team_groups(), std::nullopt};
    for (const auto& space : spaces) {
        // Declared outside the inner loop so it carries its entries through all four answers,
        // while the fresh table starts empty each time.
        ShareNames rebuilt;
        for (std::size_t i = 0; i < std::size(answers); ++i) {
            (void)build_share_access(answers[i], space, rebuilt);
            ShareNames fresh;
            (void)build_share_access(answers[i], space, fresh);
            EXPECT_EQ(rebuilt, fresh) << "answer " << i << " space " << space.has_value();
        }
    }
    // Comparing with a fresh build would also pass if both were wrong in the same way, so these
    // steps check actual ids and ambiguity.
    ShareNames names;
    (void)build_share_access(answers[0], std::nullopt, names);
    (void)build_share_access(answers[1], std::nullopt, names);
    EXPECT_TRUE(names.ambiguous("person:ana@example.org"));
    EXPECT_EQ(names.find("person:" + long_address), std::nullopt);
    // With no space groups given, the name comes from the answer's own grants, and 13 replaces the
    // 12 of the answer before.
    EXPECT_EQ(names.find("group:ops"), id_of(13));
    (void)build_share_access(answers[2], std::nullopt, names);
    // Two ids claimed this key one answer earlier; now that one does, it must resolve again.
    EXPECT_EQ(names.find("person:ana@example.org"), id_of(6));
    EXPECT_EQ(names.find("person:" + long_address), id_of(9));
    // Just the four people: the answer has an owner space, but without its groups there is no
    // space key.
    EXPECT_EQ(names.size(), 4u);
}

TEST_F(SharePanelTest, SuggestionsOfferTheSpaceThenUngrantedGroups) {
    sync::ItemAccess answer;
    answer.owner_space = id_of(1);
    answer.groups = {{"Sales", id_of(10), ItemPermission::View}};
    ShareNames names;
    const ShareAccess access = build_share_access(answer, team_groups(), names);
    DetailsShareSheet sheet;
    // Cuts the matched part out of the label by its begin and end offsets, with end exclusive, and
    // joins it to the whole label. This checks the highlighted range together with the candidate.
    const auto labels = [&](std::string_view typed) {
        std::vector<std::string> out;
        for (const auto& s :
             current_share_suggestions(&sheet, &access, typed, "Everyone in the space").items) {
            out.push_back(s.candidate->label.substr(s.begin, s.end - s.begin) + "|" +
                          s.candidate->label);
        }
        return out;
    };
    EXPECT_EQ(labels("EVERY"), (std::vector<std::string>{"Every|Everyone in the space"}));
    // Blanks around the typed text are dropped, and a match may start inside the label: here the
    // range is 16 to 21.
    EXPECT_EQ(labels(" space "), (std::vector<std::string>{"space|Everyone in the space"}));
    // "Sales" (id 10) is granted; "sales" (id 11) only shares its name and is still offered.
    EXPECT_EQ(labels("SAL"), (std::vector<std::string>{"sal|sales"}));
    // Blank text and invalid UTF-8 offer nothing, rather than everything.
    EXPECT_TRUE(labels("   ").empty());
    EXPECT_TRUE(labels("\xff").empty());

    // "Ops" is still ungranted and starts with "o", so the empty result comes from the recipient
    // already picked, and below from the open menu.
    sheet.picked = PickedRecipient{"Ops", {RecipientKind::Group, "Ops", {}}};
    EXPECT_TRUE(labels("o").empty());
    sheet.picked.reset();
    sheet.menu = RowMenu{};
    EXPECT_TRUE(labels("o").empty());
    sheet.menu.reset();
    // Either pointer may be null, which gives an empty list.
    EXPECT_TRUE(current_share_suggestions(nullptr, &access, "o", "E").empty());
    EXPECT_TRUE(current_share_suggestions(&sheet, nullptr, "o", "E").empty());

    // The picks carry the group's own id.
    const auto list = current_share_suggestions(&sheet, &access, "ops", "E");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(reference_id(list.items[0].candidate->recipient.reference), id_of(12));

    // Without a space name nothing is offered, groups included, even though the rest of the copied
    // access is unchanged.
    ShareAccess no_space = access;
    no_space.space_name.reset();
    EXPECT_TRUE(current_share_suggestions(&sheet, &no_space, "o", "E").empty());
}

TEST_F(SharePanelTest, TheEmailRule) {
    // The passing shape is text, a single "@", then a domain with a dot that is neither first nor
    // last, with no white space anywhere and valid UTF-8 throughout.
    const struct {
        std::string_view text;
        bool passes;
    } cases[] = {
        {"a@b.c", true},
        {"first.last@sub.example.org", true},
        {"a@bc", false},           // no dot
        {"@b.c", false},           // empty local part
        {"a@.bc", false},          // dot first
        {"a@bc.", false},          // dot last
        {"a @b.c", false},         // space before "@"
        {"a@b.c\t", false},        // tab
        {"a@b\xc2\xa0.c", false},  // no-break space
        {"a@b@c.d", false},        // second "@"
        {"", false},
        {"a@b.c\xff", false},        // invalid UTF-8
        {"\xe2\x80\xae@b.c", true},  // a bidi mark is not white space
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_share_address(c.text), c.passes) << c.text;
    }
    // Over a million characters before the "@" still pass, so the rule sets no length limit at
    // that size.
    std::string pasted(1 << 20, 'a');
    pasted += "@b.c";
    EXPECT_TRUE(is_share_address(pasted));
}

TEST_F(SharePanelTest, TheAvatarLetter) {
    // Expected values are Python 3.11's str.upper() of the first code point.
    const struct {
        // One text below is split into two literals because a \x escape takes in every hex digit
        // after it, and the "a" would become part of the escape.
        std::string_view text;
        // Text rather than one character, since upper-casing a single code point can give two
        // letters, as in the rows expecting "SS" and "FI".
        std::string_view letter;
    } cases[] = {
        {"ana@example.org", "A"},
        {"  bo", "B"},
        {"\xc3\x9f"
         "a",
         "SS"},
        {"1x", "1"},
        {"", ""},
        {" \t ", ""},
        {"\xc3\xa9", "\xc3\x89"},
        {"\xef\xac\x81", "FI"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(avatar_letter(c.text), c.letter) << c.text;
    }
}

TEST_F(SharePanelTest, RecipientSubtitles) {
    const struct {
        RecipientKind kind;
        // Zero means no count to show, so that part is left out. A group with a count shows the
        // space and the count in place of "Group in".
        std::uint32_t people;
        std::string_view space;
        std::string_view text;
    } cases[] = {
        {RecipientKind::Space, 0, "Team", "Team"},
        {RecipientKind::Space, 1, "Team", "Team · 1 person"},
        {RecipientKind::Space, 12, "Team", "Team · 12 people"},
        {RecipientKind::Space, 0, "", ""},
        {RecipientKind::Group, 0, "Team", "Group in Team"},
        {RecipientKind::Group, 0, "", "Group"},
        {RecipientKind::Group, 3, "Team", "Team · 3 people"},
        {RecipientKind::Person, 5, "Team", "c@example.org"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(recipient_subtitle(c.kind, c.people, c.space, "c@example.org"), c.text);
    }
    EXPECT_EQ(share_level_name(ItemPermission::View), "Can view");
    EXPECT_EQ(share_level_name(ItemPermission::Edit), "Can edit");
    EXPECT_EQ(share_level_name(ItemPermission::Manage), "Manages");
}

TEST_F(SharePanelTest, UpAndDownWalkTheInputAndTheRows) {
    DetailsShareSheet sheet;
    // Two grantees, passed as a count, and this one invitation make three rows, numbered 0 to 2 in
    // a single run.
    sheet.invitations.resize(1);
    std::vector<std::string> seen;
    const auto where = [&] {
        return sheet.focus == ShareFocus::Input ? std::string("input")
                                                : std::to_string(sheet.selected_row);
    };
    // The input acts as one more stop in the ring, so four steps down from it visit each row and
    // come back.
    for (int i = 0; i < 4; ++i) {
        move_share_selection(sheet, 2, 0, +1);
        seen.push_back(where());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"0", "1", "2", "input"}));
    // Up from the input lands on the last row, and the row reached is also the return value.
    EXPECT_EQ(move_share_selection(sheet, 2, 0, -1), 2u);
    // With a menu open nothing moves; with no rows neither.
    sheet.menu = RowMenu{};
    EXPECT_EQ(move_share_selection(sheet, 2, 0, +1), std::nullopt);
    EXPECT_EQ(sheet.selected_row, 2u);
    sheet.menu.reset();
    DetailsShareSheet empty;
    EXPECT_EQ(move_share_selection(empty, 0, 0, +1), std::nullopt);
    EXPECT_EQ(empty.focus, ShareFocus::Input);
    // Suggestions take the keys first, wrapping both ways.
    DetailsShareSheet typed;
    // Up from the first of three suggestions goes to index 2, and down from there back to 0. Focus
    // stays in the input although there are two rows to move to.
    move_share_selection(typed, 2, 3, -1);
    EXPECT_EQ(typed.highlighted_suggestion, 2u);
    move_share_selection(typed, 2, 3, +1);
    EXPECT_EQ(typed.highlighted_suggestion, 0u);
    EXPECT_EQ(typed.focus, ShareFocus::Input);
}

TEST_F(SharePanelTest, MenusMuteLevelsAboveTheHighestAndStepOverThem) {
    // The true here is the at-most-edit mark, and it sets the highest level on offer. The group's
    // own level is View, yet its menu reaches Manage, so the current level is not the limit.
    const ShareRow limited{ShareRow::Kind::Person, "",      "a@b.c", true,
                           ItemPermission::Edit,   id_of(1)};
    const ShareRow group{ShareRow::Kind::Group, "Ops",   "Ops", false,
                         ItemPermission::View,  id_of(2)};
    EXPECT_EQ(menu_highest_level(MenuSection::Grantee, &limited), ItemPermission::Edit);
    EXPECT_EQ(menu_highest_level(MenuSection::Grantee, &group), ItemPermission::Manage);
    // The menu for the next share belongs to no row, so it is asked with a null one.
    EXPECT_EQ(menu_highest_level(MenuSection::NextShare, nullptr), ItemPermission::Manage);
    EXPECT_FALSE(option_allowed(ShareMenuOption::Manage, ItemPermission::Edit));
    // Remove is not a level, so a limit of Edit does not mute it.
    EXPECT_TRUE(option_allowed(ShareMenuOption::Remove, ItemPermission::Edit));

    // Opens on the option for the current level, Edit, at index 1; Manage follows at 2.
    RowMenu menu{MenuSection::Grantee, 0,
                 menu_open_highlight(MenuSection::Grantee, ItemPermission::Edit)};
    EXPECT_EQ(menu.highlighted, 1u);
    step_share_menu(menu, ItemPermission::Edit, +1);
    EXPECT_EQ(menu.highlighted, 3u);  // Manage skipped
    step_share_menu(menu, ItemPermission::Edit, -1);
    EXPECT_EQ(menu.highlighted, 1u);
    // The same step from the same place now stops at 2, because the limit is passed on each call
    // and not kept in the menu.
    step_share_menu(menu, ItemPermission::Manage, +1);
    EXPECT_EQ(menu.highlighted, 2u);

    // Three options here: down from 2 wraps to 0, and up from 0 back to 2.
    RowMenu next{MenuSection::NextShare, 0, 2};
    step_share_menu(next, ItemPermission::Manage, +1);
    EXPECT_EQ(next.highlighted, 0u);
    step_share_menu(next, ItemPermission::Manage, -1);
    EXPECT_EQ(next.highlighted, 2u);
    EXPECT_EQ(share_menu_options(MenuSection::Invitation).size(), 2u);
    // An invitation's menu opens on its first option, even when the level given is Manage.
    EXPECT_EQ(menu_open_highlight(MenuSection::Invitation, ItemPermission::Manage), 0u);
}

TEST_F(SharePanelTest, RowsWithIdsAreKeptApartByThem) {
    std::vector<ShareRow> rows;
    insert_share_row(
        rows, {ShareRow::Kind::Group, "Sales", "Sales", false, ItemPermission::View, id_of(1)},
        ItemPermission::View);
    insert_share_row(
        rows, {ShareRow::Kind::Group, "sales", "sales", false, ItemPermission::View, id_of(2)},
        ItemPermission::Edit);
    ASSERT_EQ(rows.size(), 2u);
    // The second insert, at Edit, became its own row and left this one at View, although both
    // names fold to the same key.
    EXPECT_EQ(rows[0].level, ItemPermission::View);
    // Without an id a row of the same key is the same row.
    insert_share_row(
        rows, {ShareRow::Kind::Group, "SALES", "SALES", false, ItemPermission::View, std::nullopt},
        ItemPermission::Manage);
    EXPECT_EQ(rows.size(), 2u);
    // Both rows match the key, and the first takes the level. Manage comes from the separate
    // argument, which wins over the View inside the row passed in.
    EXPECT_EQ(rows[0].level, ItemPermission::Manage);
}

TEST_F(SharePanelTest, KeepRowKeysAndCount) {
    const std::vector<std::string> keepers{"a@x.org"};
    const std::vector<std::string> invited{"b@x.org", "c@x.org"};
    // Keepers come first, then the invited, each in its given order. The prefix keeps the keys
    // apart if one address is in both lists.
    EXPECT_EQ(row_keys(keepers, invited),
              (std::vector<std::string>{"keeper a@x.org", "invited b@x.org", "invited c@x.org"}));
    // When the flag is set, one is taken off the first count, not going below zero, and the second
    // is added: 1 - 1 + 2 = 2, and 4 - 1 + 0 = 3. Without the flag the result is 0.
    EXPECT_EQ(keep_count(true, 1, 2), 2u);
    EXPECT_EQ(keep_count(true, 0, 0), 0u);
    EXPECT_EQ(keep_count(true, 4, 0), 3u);
    EXPECT_EQ(keep_count(false, 4, 2), 0u);
    // The largest 32-bit count, less one plus one, must come back unchanged; adding first in 32
    // bits would wrap to 0.
    EXPECT_EQ(keep_count(true, 0xffffffffu, 1), 0xffffffffull);
}

}  // namespace
}  // namespace vorlamen::command::details
