/*
 * Exercises the logic behind a space's settings page without any window. Server-shaped records
 * from detail_for go through side_reads and build_loaded_space into a LoadedSpace, which
 * apply_space_load puts into the page state. Other tests fill a LoadedSpace by hand and check what
 * is derived from it: tabs, waiting states, row order, role dialogs, titles and notices. Much of
 * that depends on two separate inputs, the viewer's role in the space and the row marked is_self,
 * so a test that changes one must keep the other in mind.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <memory>
#include <string>
#include <vector>

#include "base/i18n/translate.h"
#include "settings/space/loaded_space.h"
#include "settings/space/people_order.h"
#include "settings/space/space_notices.h"
#include "settings/space/space_page_state.h"
#include "settings/space/space_tabs.h"

namespace vorlamen::settings::space {
namespace {

using vault::SpaceRole;

vault::IdBytes id_of(std::uint8_t n) {
    vault::IdBytes id{};
    id[15] = n;
    return id;
}

// Starts out confirmed, so a member waits for confirmation only where a test clears the flag, even
// in a space that has confirm_members on.
SpaceMember member(std::uint8_t n, std::string name, SpaceRole role) {
    SpaceMember m;
    m.user_id = id_of(n);
    // The address must be built before the next statement moves name away.
    m.email = name + "@example.com";
    m.name = std::move(name);
    m.role = role;
    m.confirmed = true;
    return m;
}

// sort_members yields indices into space.members and leaves the vector alone, so each index is
// looked up here to get a readable order.
std::vector<std::string> sorted_names(const LoadedSpace& space) {
    std::vector<std::string> names;
    for (auto index : sort_members(space)) {
        names.push_back(display_name(space.members[index]));
    }
    return names;
}

TEST(SpaceTabs, FollowRoleAndKind) {
    struct Case {
        SpaceRole role;
        bool family;
        std::vector<SpaceTab> tabs;
    };
    // Activity and Rules need both a managing role and a space that isn't a family one; an owner
    // of a family space gets the same two tabs as a plain member.
    const std::vector<SpaceTab> two{SpaceTab::People, SpaceTab::Groups};
    const std::vector<SpaceTab> four{SpaceTab::People, SpaceTab::Groups, SpaceTab::Activity,
                                     SpaceTab::Rules};
    for (const auto& c :
         {Case{SpaceRole::Member, false, two}, Case{SpaceRole::Member, true, two},
          Case{SpaceRole::Owner, true, two}, Case{SpaceRole::Admin, true, two},
          Case{SpaceRole::Owner, false, four}, Case{SpaceRole::Admin, false, four}}) {
        EXPECT_EQ(visible_tabs(c.role, c.family), c.tabs);
    }
    EXPECT_EQ(space_tab_labels(SpaceTab::Rules), "Rules");
    // STREQ compares the characters; EQ on C strings would compare the pointers.
    EXPECT_STREQ(space_tab_id(SpaceTab::Activity), "tab-activity");
}

TEST(SpaceRoles, PageRankOrdersOwnersFirst) {
    // The lower rank is listed first, which is what puts owners above admins and admins above
    // members in the sorted rows.
    EXPECT_EQ(page_rank(SpaceRole::Owner), 0);
    EXPECT_EQ(page_rank(SpaceRole::Admin), 1);
    EXPECT_EQ(page_rank(SpaceRole::Member), 2);
}

// A business space seen by its owner: the viewer, an admin waiting for the key, a member
// unconfirmed, a member who sees nothing, one with every condition, one who needs nothing.
LoadedSpace waiting_space() {
    LoadedSpace space;
    space.name = "Shop";
    space.viewer_role = SpaceRole::Owner;
    space.confirm_members = true;
    auto self = member(1, "Zed", SpaceRole::Owner);
    self.is_self = true;
    // The viewer's own row gets two conditions that would make another admin or owner wait, so a
    // count or state that forgot to leave out is_self would show up.
    self.confirmed = false;
    self.needs_space_key = true;
    auto admin = member(2, "Ann", SpaceRole::Admin);
    admin.needs_space_key = true;
    auto unconfirmed = member(3, "Bob", SpaceRole::Member);
    unconfirmed.confirmed = false;
    auto nothing = member(4, "Cy", SpaceRole::Member);
    nothing.sees_nothing = true;
    // Di meets three conditions at once, which tests both that she is counted once and which state
    // is reported for her.
    auto all = member(5, "Di", SpaceRole::Admin);
    all.needs_space_key = true;
    all.confirmed = false;
    all.sees_nothing = true;
    // The missing key matters by role: Ann, an admin, waits for it, while Ed, a plain member with
    // the same flag, doesn't.
    auto plain_key = member(6, "Ed", SpaceRole::Member);
    plain_key.needs_space_key = true;
    space.members = {self, admin, unconfirmed, nothing, all, plain_key};
    return space;
}

TEST(SpaceAttention, CountsEachWaitingMemberOnceButNotTheViewer) {
    auto space = waiting_space();
    // Ann, Bob, Cy and Di make four. Zed is the viewer, and Ed's missing key doesn't count for a
    // plain member.
    EXPECT_EQ(attention_count(space), 4u);
    space.confirm_members = false;
    EXPECT_EQ(attention_count(space), 3u);  // Bob no longer waits
    // A plain member can't act on waiting people, so the count drops to zero although the members'
    // flags are unchanged.
    space.viewer_role = SpaceRole::Member;
    EXPECT_EQ(attention_count(space), 0u);
}

TEST(SpaceWaiting, FirstStateWins) {
    auto space = waiting_space();
    // A reference, not a copy: the rows stay the ones inside space while viewer_role changes
    // below.
    const auto& m = space.members;
    EXPECT_EQ(waiting_state(space, m[0]), std::nullopt);  // own row
    EXPECT_EQ(waiting_state(space, m[1]), WaitingState::Key);
    EXPECT_EQ(waiting_state(space, m[2]), WaitingState::Confirm);
    EXPECT_EQ(waiting_state(space, m[3]), WaitingState::Group);
    // Di is also unconfirmed and sees nothing, but the key is checked ahead of both.
    EXPECT_EQ(waiting_state(space, m[4]), WaitingState::Key);
    EXPECT_EQ(waiting_state(space, m[5]), std::nullopt);  // a member needing the key waits not
    space.viewer_role = SpaceRole::Member;
    EXPECT_EQ(waiting_state(space, m[1]), std::nullopt);
}

TEST(SpaceSort, WaitingThenViewerThenRoleThenName) {
    auto space = waiting_space();
    // Mixed case and a shared prefix test the name comparison: by plain byte order Birch would
    // come before amber, and ash has to come before ashes.
    space.members.push_back(member(7, "ashes", SpaceRole::Member));
    space.members.push_back(member(8, "Birch", SpaceRole::Member));
    space.members.push_back(member(9, "amber", SpaceRole::Member));
    space.members.push_back(member(10, "ash", SpaceRole::Member));
    space.members.push_back(member(11, "Owen", SpaceRole::Owner));
    // Ann, Di, Bob and Cy wait and come first, even ahead of the viewer Zed. Among them the admins
    // lead. Owen follows Zed as an owner, and the remaining plain members go by name regardless of
    // case.
    EXPECT_EQ(sorted_names(space),
              (std::vector<std::string>{"Ann", "Di", "Bob", "Cy", "Zed", "Owen", "amber", "ash",
                                        "ashes", "Birch", "Ed"}));
    // A plain member viewer: nobody waits.
    space.viewer_role = SpaceRole::Member;
    // With no one waiting, Ann and Di fall behind the viewer and the other owner, and Bob and Cy
    // go back among the plain members by name.
    EXPECT_EQ(sorted_names(space),
              (std::vector<std::string>{"Zed", "Owen", "Ann", "Di", "amber", "ash", "ashes",
                                        "Birch", "Bob", "Cy", "Ed"}));
}

// The copy a view keeps: changing the original leaves it, and a picture is shared, not copied.
TEST(SpaceSort, ClonedPeopleShareTheirPictures) {
    auto pictured = member(1, "Ann", SpaceRole::Admin);
    pictured.avatar = std::make_shared<const QImage>(4, 4, QImage::Format_ARGB32);
    std::vector<SpaceMember> members{pictured, member(2, "Bob", SpaceRole::Member)};
    const std::vector<SpaceMember> copy = clone_people(members);
    members[0].name = "Changed";
    members[1].role = SpaceRole::Owner;
    ASSERT_EQ(copy.size(), 2u);
    EXPECT_EQ(copy[0].name, "Ann");
    EXPECT_EQ(copy[1].role, SpaceRole::Member);
    // Comparing raw pointers proves that both lists hold the same QImage object, not two equal
    // images.
    EXPECT_EQ(copy[0].avatar.get(), pictured.avatar.get());
    EXPECT_EQ(copy[1].avatar, nullptr);
}

TEST(SpaceRoleMenus, WhoMayChangeAndWhatAPickOpens) {
    auto self = member(1, "Me", SpaceRole::Owner);
    self.is_self = true;
    const auto owner = member(2, "Olga", SpaceRole::Owner);
    const auto admin = member(3, "Ada", SpaceRole::Admin);
    const auto plain = member(4, "Pat", SpaceRole::Member);
    // The viewer's role comes first, then the row. Nobody changes their own row, not even an
    // owner; an admin may change admins and members but not owners; a plain member may change no
    // one.
    EXPECT_FALSE(may_change_role(SpaceRole::Owner, self));
    EXPECT_TRUE(may_change_role(SpaceRole::Owner, owner));
    EXPECT_FALSE(may_change_role(SpaceRole::Admin, owner));
    EXPECT_TRUE(may_change_role(SpaceRole::Admin, admin));
    EXPECT_TRUE(may_change_role(SpaceRole::Admin, plain));
    EXPECT_FALSE(may_change_role(SpaceRole::Member, plain));

    // Picking the role the member already has is no change, so no dialog opens.
    EXPECT_FALSE(choose_role(admin, SpaceRole::Admin));
    struct Case {
        // A reference is enough because the people named in the table are locals that outlive the
        // loop.
        const SpaceMember& who;
        SpaceRole picked;
        bool ask_password;
    };
    // The password is asked for when a plain member gains a managing role or an owner loses
    // theirs. Turning an admin into a plain member goes without it.
    for (const Case& c :
         {Case{plain, SpaceRole::Admin, true}, Case{plain, SpaceRole::Owner, true},
          Case{admin, SpaceRole::Member, false}, Case{owner, SpaceRole::Member, true},
          Case{owner, SpaceRole::Admin, true}}) {
        const auto dialog = choose_role(c.who, c.picked);
        // The lines below dereference the dialog, so the test has to stop here if none came back.
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->ask_password, c.ask_password) << *c.who.name;
        EXPECT_EQ(dialog->role, c.picked);
        EXPECT_EQ(dialog->user_id, c.who.user_id);
        EXPECT_EQ(dialog->name, *c.who.name);
    }
    // make_member gives the same dialog as picking Member for this admin, again without a
    // password.
    EXPECT_EQ(make_member(admin), (ChangeRole{.name = "Ada",
                                              .user_id = admin.user_id,
                                              .ask_password = false,
                                              .role = SpaceRole::Member}));
}

TEST(SpaceTitles, CountAndFamilyLimit) {
    LoadedSpace space;
    space.viewer_role = SpaceRole::Member;
    EXPECT_EQ(member_card_title(space), "0 people");
    space.members = {member(1, "A", SpaceRole::Owner)};
    EXPECT_EQ(member_card_title(space), "1 person");
    space.members.push_back(member(2, "B", SpaceRole::Member));
    space.members.push_back(member(3, "C", SpaceRole::Member));
    space.members.push_back(member(4, "D", SpaceRole::Member));
    space.family = true;
    // In a family space a plain member still sees the bare count; the limit is added to the title
    // once the viewer is an owner.
    EXPECT_EQ(member_card_title(space), "4 people");
    space.viewer_role = SpaceRole::Owner;
    EXPECT_EQ(member_card_title(space), "4 of 6 people");
    EXPECT_FALSE(family_full(space));
    // Open invitations take up places too: 4 members and 2 invitations reach the limit of 6. Their
    // contents don't matter here, so empty records will do.
    space.invitations.resize(2);
    EXPECT_TRUE(family_full(space));
    // The limit belongs to family spaces alone, so the same 6 places no longer count as full and
    // the title loses its "of 6".
    space.family = false;
    EXPECT_FALSE(family_full(space));
    EXPECT_EQ(member_card_title(space), "4 people");
}

TEST(SpaceNotices, StoredNoticeTexts) {
    LoadedSpace space;
    space.name = "Home";
    struct Case {
        SpaceNotice notice;
        std::string text;
        std::string_view icon;
        NoticeTone tone;
        NoticeLink link;
    };
    const std::string_view check = "icons/circle-check.svg";
    const std::string_view alert = "icons/triangle-alert.svg";
    // The counts 0, 1 and more each have their own wording. Failed invitations are counted from
    // the address list, the largest 64-bit count must print in full, and markup in an error text
    // passes through unchanged.
    const std::vector<Case> cases{
        {Created{0}, "Home is ready. Invite people whenever you like.", check, NoticeTone::Success,
         NoticeLink::None},
        {Created{1}, "Home is ready. 1 invitation sent.", check, NoticeTone::Success,
         NoticeLink::None},
        {Created{3}, "Home is ready. 3 invitations sent.", check, NoticeTone::Success,
         NoticeLink::None},
        {CreatedFailed{{"a@x.org"}}, "The space was created, but 1 invitation didn't go out.",
         alert, NoticeTone::Warning, NoticeLink::TryAgain},
        {CreatedFailed{{"a@x.org", "b@x.org"}},
         "The space was created, but 2 invitations didn't go out.", alert, NoticeTone::Warning,
         NoticeLink::TryAgain},
        {Invited{0}, "0 invitations sent.", check, NoticeTone::Success, NoticeLink::None},
        {Invited{1}, "1 invitation sent.", check, NoticeTone::Success, NoticeLink::None},
        {Removed{"Ann", 1}, "Ann could see 1 password. It's worth changing it.", alert,
         NoticeTone::Warning, NoticeLink::None},
        {Removed{"Ann", 18446744073709551615ULL},
         "Ann could see 18446744073709551615 passwords. It's worth changing each one.", alert,
         NoticeTone::Warning, NoticeLink::None},
        {Error{"<b>Offline</b>"}, "<b>Offline</b>", alert, NoticeTone::Error, NoticeLink::None},
    };
    for (const auto& c : cases) {
        // A stored notice looks the same on whichever tab is open, so each case runs on two of
        // them.
        for (auto tab : {SpaceTab::People, SpaceTab::Rules}) {
            const auto look = space_notice(c.notice, space, tab);
            ASSERT_TRUE(look);
            EXPECT_EQ(look->text, c.text);
            EXPECT_EQ(look->icon, c.icon);
            EXPECT_EQ(look->tone, c.tone);
            EXPECT_EQ(look->link, c.link);
        }
    }
}

TEST(SpaceNotices, MemberOwnNotices) {
    LoadedSpace space;
    space.viewer_role = SpaceRole::Member;
    space.confirm_members = true;
    auto self = member(1, "Me", SpaceRole::Member);
    self.is_self = true;
    self.confirmed = false;
    auto plain = member(2, "Pat", SpaceRole::Member);
    auto admin = member(3, "Ada", SpaceRole::Admin);
    // Without a name, the code link has to fall back to the e-mail address, which member() built
    // from "Ada".
    admin.name.reset();
    // The admin stands before the owner on purpose: the link takes the first manager in this
    // order, not the highest role.
    space.members = {plain, self, admin, member(4, "Olga", SpaceRole::Owner)};

    auto look = space_notice(std::nullopt, space, SpaceTab::People);
    ASSERT_TRUE(look);
    EXPECT_EQ(look->text, "To receive items, compare a code with an admin.");
    EXPECT_EQ(look->icon, "icons/info.svg");
    EXPECT_EQ(look->link, NoticeLink::SeeCode);
    EXPECT_EQ(look->code_member, id_of(3));  // the first manager in the loaded order
    EXPECT_EQ(look->code_member_name, "Ada@example.com");

    // The viewer's own notice belongs to the People tab; with nothing stored, Groups shows none.
    EXPECT_FALSE(space_notice(std::nullopt, space, SpaceTab::Groups));
    EXPECT_TRUE(space_notice(Invited{2}, space, SpaceTab::Groups));  // stored wins on any tab
    EXPECT_EQ(space_notice(Invited{2}, space, SpaceTab::People)->text, "2 invitations sent.");

    // With no admin or owner left in the list there is nobody to compare a code with, so the
    // notice stays but loses its link.
    space.members = {self, plain};
    look = space_notice(std::nullopt, space, SpaceTab::People);
    ASSERT_TRUE(look);
    EXPECT_EQ(look->link, NoticeLink::None);

    // The own row is still unconfirmed, but that matters only while the space asks for
    // confirmation.
    space.confirm_members = false;
    EXPECT_FALSE(space_notice(std::nullopt, space, SpaceTab::People));

    // The list holds copies, so self keeps its old values. The row becomes an admin while
    // viewer_role stays Member: the row's role and missing key lead to this text.
    space.members[0].role = SpaceRole::Admin;
    space.members[0].needs_space_key = true;
    look = space_notice(std::nullopt, space, SpaceTab::People);
    ASSERT_TRUE(look);
    EXPECT_EQ(look->text, "You're in. The items arrive when another admin gives you access.");

    // Now viewer_role is a managing one, and the same unconfirmed own row gives no notice.
    space.viewer_role = SpaceRole::Admin;
    space.confirm_members = true;
    EXPECT_FALSE(space_notice(std::nullopt, space, SpaceTab::People));
    space.viewer_role = SpaceRole::Member;
    space.members = {plain};
    EXPECT_FALSE(space_notice(std::nullopt, space, SpaceTab::People));  // no own row
}

// The role passed in sets only the space's own record. Row 1 stays an owner in the member list
// whatever is passed, so tests can vary the viewer's rights over the same people.
sync::SpaceDetail detail_for(SpaceRole viewer_role) {
    sync::SpaceDetail detail;
    detail.space.id = id_of(99);
    detail.space.name = "Shop";
    detail.space.role = viewer_role;
    detail.space.member_export = true;
    auto add = [&](std::uint8_t n, SpaceRole role, std::optional<std::uint64_t> avatar) {
        sync::SpaceMember m;
        m.user_id = id_of(n);
        m.email = "m" + std::to_string(n) + "@example.com";
        m.role = role;
        m.avatar_version = avatar;
        detail.members.push_back(m);
    };
    add(1, SpaceRole::Owner, 3);  // the viewer
    add(2, SpaceRole::Admin, std::nullopt);
    add(3, SpaceRole::Member, 7);  // in a group
    add(4, SpaceRole::Member, std::nullopt);
    add(5, SpaceRole::Member, std::nullopt);
    sync::GroupDetail group;
    group.id = id_of(50);
    group.name = "Team";
    group.members.push_back(
        {.role = sync::GroupRole::Manager, .current = true, .user_id = id_of(3)});
    detail.groups.push_back(group);
    // One expiry has an offset and a zone name, the other is a bare date, so that both a readable
    // and an unreadable time reach build_loaded_space.
    detail.invitations.push_back({.id = id_of(60),
                                  .email = "new@example.com",
                                  .role = SpaceRole::Admin,
                                  .expires_at = "2026-05-01T09:00:00+02:00[Europe/Berlin]"});
    detail.invitations.push_back({.id = id_of(61),
                                  .email = "x@example.com",
                                  .role = SpaceRole::Member,
                                  .expires_at = "2026-05-01"});
    return detail;
}

TEST(SpaceLoadRecords, SideReadsFollowTheViewer) {
    const auto owner = side_reads(detail_for(SpaceRole::Owner), id_of(1));
    // Members 1 and 3 have an avatar version, so theirs are the pictures to fetch, each paired
    // with its version.
    EXPECT_EQ(owner.avatars.size(), 2u);
    EXPECT_EQ(owner.avatars[0], std::make_pair(id_of(1), std::uint64_t{3}));
    // Plain members in no group are the ones to check: 3 is in Team, and 1 and 2 manage the space,
    // which leaves 4 and 5.
    EXPECT_EQ(owner.member_checks, (std::vector<vault::IdBytes>{id_of(4), id_of(5)}));
    EXPECT_TRUE(owner.outside);

    const auto member_view = side_reads(detail_for(SpaceRole::Member), id_of(1));
    // Pictures are fetched for any viewer, whereas the member checks and the outside people are
    // read for a managing one.
    EXPECT_EQ(member_view.avatars.size(), 2u);
    EXPECT_TRUE(member_view.member_checks.empty());
    EXPECT_FALSE(member_view.outside);
}

TEST(SpaceLoadRecords, BuildsThePageRecord) {
    SideResults results;
    auto first = std::make_shared<const QImage>(4, 4, QImage::Format_ARGB32);
    auto later = std::make_shared<const QImage>(8, 8, QImage::Format_ARGB32);
    // Id 1 comes twice and the later picture wins; id 3 has a null picture, which leaves that
    // member without an avatar.
    results.avatars = {{id_of(1), first}, {id_of(3), nullptr}, {id_of(1), later}};
    results.see_nothing = {id_of(5)};
    sync::OutsidePerson outside;
    outside.email = "out@example.com";
    outside.user_id = id_of(70);
    outside.items.resize(3);
    results.outside = {outside};

    const auto loaded = build_loaded_space(detail_for(SpaceRole::Owner), results, id_of(1));
    EXPECT_EQ(loaded.name, "Shop");
    EXPECT_TRUE(loaded.member_export);
    EXPECT_FALSE(loaded.confirm_members);
    EXPECT_EQ(loaded.viewer_role, SpaceRole::Owner);
    ASSERT_EQ(loaded.members.size(), 5u);
    EXPECT_TRUE(loaded.members[0].is_self);
    EXPECT_EQ(loaded.members[0].avatar, later);
    EXPECT_EQ(loaded.members[2].avatar, nullptr);
    EXPECT_FALSE(loaded.members[1].is_self);
    EXPECT_TRUE(loaded.members[4].sees_nothing);
    EXPECT_FALSE(loaded.members[3].sees_nothing);
    ASSERT_EQ(loaded.groups.size(), 1u);
    EXPECT_EQ(loaded.groups[0].member_ids, std::vector<vault::IdBytes>{id_of(3)});
    ASSERT_EQ(loaded.invitations.size(), 2u);
    ASSERT_TRUE(loaded.invitations[0].expires_at);
    EXPECT_EQ(loaded.invitations[0].expires_at->seconds, 1777618800);  // date -d …+02:00 +%s
    // A time that can't be read leaves the expiry empty, and the invitation itself is kept.
    EXPECT_FALSE(loaded.invitations[1].expires_at);
    ASSERT_EQ(loaded.outside.size(), 1u);
    // The page record keeps the number of items, not the items themselves.
    EXPECT_EQ(loaded.outside[0].item_count, 3u);

    // A member viewer keeps no outside people and nobody sees nothing; an unknown viewer is
    // nobody.
    const auto as_member = build_loaded_space(detail_for(SpaceRole::Member), results, {});
    EXPECT_TRUE(as_member.outside.empty());
    EXPECT_FALSE(as_member.members[4].sees_nothing);
    EXPECT_FALSE(as_member.members[0].is_self);
}

TEST(SpacePageLoad, AppliesOnlyToTheShownSpace) {
    SpacePageState page;
    page.space_id = id_of(99);
    page.role = SpaceRole::Owner;  // the list's record: a business space's owner
    page.tab = SpaceTab::Activity;
    // Nothing is loaded yet, so the tabs come from the role in the list's record.
    EXPECT_EQ(page_tabs(page).size(), 4u);

    const sync::AccountErrorKind offline{sync::AccountErrorKind::Offline{}};
    // An answer for a space the page no longer shows is refused and the state stays Loading; the
    // same error for the shown space turns it into Failed.
    EXPECT_FALSE(apply_space_load(page, id_of(98), std::unexpected(offline)));
    EXPECT_TRUE(std::holds_alternative<Loading>(page.load));
    EXPECT_TRUE(apply_space_load(page, id_of(99), std::unexpected(offline)));
    EXPECT_TRUE(std::holds_alternative<Failed>(page.load));

    // Loaded as a plain member: the summary follows and Activity falls back to People.
    auto loaded = build_loaded_space(detail_for(SpaceRole::Member), {}, id_of(1));
    EXPECT_FALSE(apply_space_load(page, id_of(98), loaded));
    // A later success replaces the earlier failure; Failed isn't final.
    EXPECT_TRUE(apply_space_load(page, id_of(99), loaded));
    ASSERT_NE(page.loaded(), nullptr);
    EXPECT_EQ(page.role, SpaceRole::Member);
    EXPECT_EQ(page.name, "Shop");
    // A plain member has no Activity tab, so the open tab has to move to one that is still
    // visible.
    EXPECT_EQ(page.tab, SpaceTab::People);
    EXPECT_EQ(page_tabs(page).size(), 2u);
    EXPECT_EQ(page.people.order.size(), 5u);

    // A failed reload keeps what is loaded.
    EXPECT_FALSE(apply_space_load(page, id_of(99), std::unexpected(offline)));
    ASSERT_NE(page.loaded(), nullptr);
}

// A rule is changed through a function that sets one slot of the three flags. Slot 0 is
// confirm_members, as the policies sent below show.
void first_flag(std::array<std::uint8_t, 3>& flags, bool on) {
    flags[0] = on ? 1 : 0;
}
void second_flag(std::array<std::uint8_t, 3>& flags, bool on) {
    flags[1] = on ? 1 : 0;
}

TEST(SpacePageLoad, RulesFlipAndComeBack) {
    SpacePageState page;
    page.space_id = id_of(99);
    sync::PoliciesJson previous;
    EXPECT_FALSE(set_space_rule(page, &second_flag, true, previous));  // nothing loaded

    auto detail = detail_for(SpaceRole::Owner);
    detail.space.member_export = false;
    detail.members[3].confirmed = false;
    ASSERT_TRUE(apply_space_load(page, id_of(99), build_loaded_space(detail, {}, id_of(1))));
    EXPECT_EQ(page_attention_count(page), 0u);
    // The page changes at once, before any answer. The return value holds all three rules for
    // sending, and previous receives the old ones for a later restore.
    const auto sent = set_space_rule(page, &first_flag, true, previous);
    ASSERT_TRUE(sent);
    EXPECT_EQ(*sent,
              (sync::PoliciesJson{
                  .confirm_members = true, .member_export = false, .default_to_space = false}));
    EXPECT_TRUE(page.loaded()->confirm_members);
    // Turning the rule on recounts at once: five members less the viewer makes four.
    EXPECT_EQ(page_attention_count(page), 4u);  // every other member is unconfirmed
    EXPECT_FALSE(previous.confirm_members);

    restore_space_rules(page, id_of(98), previous);  // another space: left alone
    EXPECT_TRUE(page.loaded()->confirm_members);
    // Restoring also brings the attention count back to zero, so it must be worked out again along
    // with the rules.
    restore_space_rules(page, id_of(99), previous);
    EXPECT_FALSE(page.loaded()->confirm_members);
    EXPECT_EQ(page_attention_count(page), 0u);
}

}  // namespace
}  // namespace vorlamen::settings::space
