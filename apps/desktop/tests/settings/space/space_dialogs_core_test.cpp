// The invite chips, the dialogs' checks and texts, and the result steps, without a display.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/i18n/translate.h"
#include "settings/space/dialog_checks.h"
#include "settings/space/invite_chips.h"
#include "settings/space/space_error_texts.h"
#include "settings/space/space_results.h"
#include "sync/spaces/account_reads.h"

namespace vorlamen::settings::space {
namespace {

using sync::AccountErrorKind;

// Sets just the last byte, so two ids are equal exactly when their numbers are. The page helpers
// rely on this: 99 is the space, 20 a group, 1 a member, 30 an invitation, 40 an outsider.
vault::IdBytes id_of(std::uint8_t n) {
    vault::IdBytes id{};
    id[15] = n;
    return id;
}

// Kept for an operation on space 99.
KeptValues kept_on_99(std::string name = {}, std::optional<vault::IdBytes> busy = std::nullopt) {
    // Fields not set here keep their defaults, so a test that needs a new name, a group or a user
    // adds it to the returned value.
    KeptValues kept;
    kept.space_id = id_of(99);
    kept.name = std::move(name);
    kept.busy_id = busy;
    return kept;
}

std::vector<std::string> texts(const InviteChips& chips) {
    std::vector<std::string> out;
    for (const InviteChip& chip : chips.chips()) {
        out.push_back(chip.text + (chip.valid ? "" : "!"));
    }
    return out;
}

// Feeds each row's pieces one by one into an empty chip list, then compares the chips left and the
// note that the last effective piece left behind.
TEST(InviteChips, CleanLowerAndRefuseKnownAddresses) {
    // The member's and the owner's addresses are stored in mixed case here and typed in other
    // cases below, so a match has to ignore case on both sides.
    const std::vector<std::string> members{"Ben@Example.com"};
    const KnownEmails known("Olga@example.com", members);
    struct Case {
        const char* name;
        std::vector<std::string_view> pieces;
        std::vector<std::string> chips;
        InviteNote note;
    };
    // The rows fix three different outcomes for a piece. An empty one changes nothing, not even
    // the note. An invalid one becomes a marked chip. A known address becomes no chip and sets the
    // note. A duplicate is dropped without a note, unlike a member's address.
    const Case cases[] = {
        {"lower-cased", {"Ana@Example.com"}, {"ana@example.com"}, InviteNote::None},
        {"brackets go", {"<c@d.org>"}, {"c@d.org"}, InviteNote::None},
        {"white space then brackets", {" \u00a0<<x@y.io>> "}, {"x@y.io"}, InviteNote::None},
        {"white space inside brackets", {"<\rx@y.io\t>", "x@y.io"}, {"x@y.io"}, InviteNote::None},
        {"invalid kept and marked", {"a@b"}, {"a@b!"}, InviteNote::None},
        {"empty adds nothing", {"", "  ", "<>"}, {}, InviteNote::None},
        {"own address any case", {"OLGA@EXAMPLE.COM"}, {}, InviteNote::OwnEmail},
        {"member address", {"ben@example.COM"}, {}, InviteNote::AlreadyMember},
        {"duplicate in another case", {"a@b.c", "A@B.C"}, {"a@b.c"}, InviteNote::None},
        {"a chip after a refusal clears the note",
         {"ben@example.com", "z@z.zz"},
         {"z@z.zz"},
         InviteNote::None},
        {"empty keeps the note", {"ben@example.com", " "}, {}, InviteNote::AlreadyMember},
        {"full lower-casing",
         {"\u00c9MILE@EXAMPLE.COM"},
         {"\u00e9mile@example.com"},
         InviteNote::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InviteChips chips;
        for (std::string_view piece : c.pieces) {
            add_invite_chip(chips, piece, known);
        }
        EXPECT_EQ(texts(chips), c.chips);
        EXPECT_EQ(chips.note, c.note);
    }
}

// Covers the step before the chips, where typed text is split, and the steps after, where chips
// are removed and turned into the addresses to send.
TEST(InviteChips, SplitKeepsTheUnfinishedPieceAndRemovalClearsTheNote) {
    // The comma and the space after it each separate, so an empty piece lies between them. That is
    // harmless because adding an empty piece does nothing. The last piece, "bo", has no separator
    // after it and counts as still being typed.
    EXPECT_EQ(split_invite_text("Ana@Example.com, bo"),
              (std::vector<std::string_view>{"Ana@Example.com", "", "bo"}));
    EXPECT_EQ(split_invite_text("a;b\nc"), (std::vector<std::string_view>{"a", "b", "c"}));
    // Empty text gives one empty piece, not an empty list, so there is a last piece to keep in the
    // field even then.
    EXPECT_EQ(split_invite_text(""), (std::vector<std::string_view>{""}));

    // With no own address and no members, nothing is refused as known, so the chips below depend
    // on the typed text alone.
    const std::vector<std::string> none;
    const KnownEmails known(std::nullopt, none);
    InviteChips chips;
    for (auto piece : split_invite_text("a@b.co b@b.co c@b.co")) {
        add_invite_chip(chips, piece, known);
    }
    chips.remove(1);
    chips.remove(7);  // outside: nothing
    EXPECT_EQ(texts(chips), (std::vector<std::string>{"a@b.co", "c@b.co"}));
    // A removed text may be added again.
    add_invite_chip(chips, "b@b.co", known);
    chips.note = InviteNote::AlreadyMember;
    chips.remove_last();
    EXPECT_EQ(chips.note, InviteNote::None);
    EXPECT_EQ(emails_from_chips(chips), (std::vector<std::string>{"a@b.co", "c@b.co"}));
    // "bad" stays in the list as an invalid chip, but the addresses to send leave it out, so the
    // result is the same as before it was added.
    add_invite_chip(chips, "bad", known);
    EXPECT_EQ(emails_from_chips(chips), (std::vector<std::string>{"a@b.co", "c@b.co"}));
}

// Several rules may apply at once, and the hint shows one sentence. The rows pair up competing
// rules to fix which one wins, and check the confirm button's label and flag on the same facts.
TEST(InviteDialogTexts, HintAndConfirmFollowTheFirstRuleThatHolds) {
    const std::vector<std::string> none;
    const KnownEmails known(std::nullopt, none);
    const auto chips_of = [&](std::vector<std::string_view> pieces, InviteNote note) {
        InviteChips chips;
        for (auto piece : pieces) {
            add_invite_chip(chips, piece, known);
        }
        // Set after the chips are added, because adding a chip clears the note. In the other
        // order, the "member address" row would lose the note it tests.
        chips.note = note;
        return chips;
    };
    struct Case {
        const char* name;
        InviteChips chips;
        std::optional<std::string> message;
        bool family;
        // Places left in a family. The rows for other spaces pass 0 and are not held back by it,
        // so the number counts only together with the family flag.
        std::size_t room;
        bool admin;
        // No value means that no hint is shown at all, as in a business space before anything is
        // typed.
        std::optional<InviteHint> hint;
        InviteConfirm confirm;
    };
    // The tone is part of the comparison: the "already has 6 people" sentence is quiet while the
    // field is empty and a problem once a chip is there.
    const auto problem = [](std::string t) { return InviteHint{std::move(t), HintTone::Problem}; };
    const auto quiet = [](std::string t) { return InviteHint{std::move(t), HintTone::Quiet}; };
    const Case cases[] = {
        {"nothing yet in a business space",
         chips_of({}, InviteNote::None),
         std::nullopt,
         false,
         0,
         false,
         std::nullopt,
         {"Invite 1 person", false}},
        {"family with room for one, quiet",
         chips_of({}, InviteNote::None),
         std::nullopt,
         true,
         1,
         false,
         quiet("The family has room for 1 more person."),
         {"Invite 1 person", false}},
        {"two chips for one place",
         chips_of({"a@b.co", "c@d.co"}, InviteNote::None),
         std::nullopt,
         true,
         1,
         false,
         problem("Only 1 more person fits. A family holds up to 6, counting invitations."),
         {"Invite 2 people", false}},
        {"full family, empty field",
         chips_of({}, InviteNote::None),
         std::nullopt,
         true,
         0,
         false,
         quiet("The family already has 6 people. For more people, use the Business plan."),
         {"Invite 1 person", false}},
        {"full family, one chip",
         chips_of({"a@b.co"}, InviteNote::None),
         std::nullopt,
         true,
         0,
         false,
         problem("The family already has 6 people. For more people, use the Business plan."),
         {"Invite 1 person", false}},
        {"room for three",
         chips_of({"a@b.co"}, InviteNote::None),
         std::nullopt,
         true,
         3,
         false,
         quiet("The family has room for 3 more people."),
         {"Invite 1 person", true}},
        {"invalid chip named first",
         chips_of({"a@b.co", "a@b", "x"}, InviteNote::OwnEmail),
         std::nullopt,
         false,
         0,
         false,
         problem("Check this e-mail: a@b"),
         {"Invite 3 people", false}},
        {"a failed send's message wins",
         chips_of({"a@b"}, InviteNote::None),
         std::string("Couldn't send. Try again."),
         false,
         0,
         false,
         problem("Couldn't send. Try again."),
         {"Invite 1 person", false}},
        {"own address",
         chips_of({}, InviteNote::OwnEmail),
         std::nullopt,
         false,
         0,
         true,
         problem("You're already in the space as the owner."),
         {"Invite 1 person", false}},
        {"member address",
         chips_of({"a@b.co"}, InviteNote::AlreadyMember),
         std::nullopt,
         false,
         0,
         false,
         problem("This person is already in the space."),
         {"Invite 1 person", true}},
        {"admin role",
         chips_of({"a@b.co"}, InviteNote::None),
         std::nullopt,
         true,
         2,
         true,
         quiet("Admins open every item in the space."),
         {"Invite 1 person", true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The facts hold a pointer to the row's chips, not a copy, so the row has to outlive them.
        const InviteFacts facts{.chips = &c.chips,
                                .message = c.message,
                                .family = c.family,
                                .room = c.room,
                                .admin_role = c.admin,
                                .sending = false};
        EXPECT_EQ(invite_hint(facts), c.hint);
        EXPECT_EQ(invite_confirm(facts), c.confirm);
    }
    const InviteChips one = chips_of({"a@b.co"}, InviteNote::None);
    // Left at its defaults apart from the chips and the sending flag, to show that the sending
    // label replaces the count.
    InviteFacts sending;
    sending.chips = &one;
    sending.sending = true;
    EXPECT_EQ(invite_confirm(sending), (InviteConfirm{"Sending\u2026", true}));
    // A family holds 6, counting invitations: 4 people and 1 invitation leave 6 - 4 - 1 = 1.
    EXPECT_EQ(invite_room(4, 1), 1U);
    // 5 and 3 make 8, which is over 6. The result is unsigned, so it must stop at 0 and not wrap
    // to a huge number of free places.
    EXPECT_EQ(invite_room(5, 3), 0U);
    // Outside a family the limit does not apply, so 9 against a room of 0 is still not over.
    EXPECT_FALSE(invite_over(false, 9, 0));
}

// Space names are trimmed and then cut to 100 characters; group names are trimmed but not cut. For
// both, a name with nothing left after trimming gives no value, and so nothing to send.
TEST(DialogChecks, NamesAreTrimmedAndSpaceNamesCut) {
    const std::string long_name(120, 'n');
    EXPECT_EQ(space_name_to_send(long_name), std::string(100, 'n'));
    EXPECT_EQ(space_name_to_send("   "), std::nullopt);
    // U+2003 is a space outside ASCII, so trimming has to know Unicode white space and not just
    // blanks, tabs and line ends.
    EXPECT_EQ(space_name_to_send("\u2003Acme\n"), "Acme");
    // 122 characters go in and 120 come out: the two outer blanks go, and the length stays above
    // the limit for space names.
    EXPECT_EQ(group_name_to_send(" " + long_name + " "), long_name);
    EXPECT_EQ(group_name_to_send("\t"), std::nullopt);

    // 99 letters then three two-byte letters: the cut falls after the first of them.
    std::string mixed(99, 'a');
    // The text is now 102 characters but 105 bytes. Cutting at 100 bytes would split the first
    // two-byte letter and leave broken UTF-8; cutting at 100 characters gives 101 bytes.
    mixed += "\u00e9\u00e9\u00e9";
    EXPECT_EQ(space_name_to_send(mixed), std::string(99, 'a') + "\u00e9");
    // The euro sign takes three bytes in UTF-8, so a count of 1 must return all three.
    EXPECT_EQ(first_scalars("\u20ac\u20ac", 1), "\u20ac");
    // Neither byte can occur in valid UTF-8. Each counts as one character, so malformed text is
    // still cut and neither rejected nor read past its end.
    EXPECT_EQ(first_scalars("\xff\xfe", 1), "\xff");
}

TEST(DialogChecks, CodeGroupsOfFiveInOrderAndNoneForAChangedContact) {
    // Digits are taken five at a time from the front, and the last group keeps what is left: 12
    // digits give 5, 5 and 2.
    EXPECT_EQ(code_groups("123456789012"), (std::vector<std::string>{"12345", "67890", "12"}));
    EXPECT_TRUE(code_groups("").empty());

    // A byte of key material on each side is enough here: the test checks the shape of the code,
    // 12 groups of 5, and not its digits.
    vault::AccountRow own;
    own.id = id_of(1);
    own.encryption_public_key[0] = 1;
    vault::ContactRow contact;
    contact.id = id_of(2);
    contact.signing_public_key[0] = 2;
    const auto groups = compare_code_groups(own, contact);
    ASSERT_EQ(groups.size(), 12U);
    for (const std::string& group : groups) {
        EXPECT_EQ(group.size(), 5U);
    }
    // Without a stored contact there is no key to compare, so there is no code either. The dialog
    // test shows the confirm button disabled in that case.
    EXPECT_TRUE(compare_code_groups(own, std::nullopt).empty());
    // The keys are still there; the mere presence of a change, even an empty one, withholds the
    // code, so that nobody compares digits while the contact's keys are in question.
    contact.changed = vault::ContactChange{};
    EXPECT_TRUE(compare_code_groups(own, contact).empty());
}

// One error can read differently in a dialog and in a page notice, so each row gives both texts.
TEST(SpaceErrorTexts, CodesComparedWholeAndNeverShown) {
    struct Case {
        AccountErrorKind error;
        std::string dialog;
        std::string notice;
    };
    const std::string refused = "The server refused the request. Try again.";
    const std::string full =
        "The family already has 6 people. For more people, use the Business plan.";
    // "family_full" and "business_only" have a sentence of their own in the notice and fall back
    // to the general refusal in a dialog. "last_owner " with a trailing blank must not pass for
    // "last_owner", and an unknown code must not reach the user's eyes in either place.
    const Case cases[] = {
        {AccountErrorKind::Server{"last_owner"}, "The space needs at least one owner.",
         "The space needs at least one owner."},
        {AccountErrorKind::Server{"space_limited"},
         "This space is limited and takes nothing new for now.",
         "This space is limited and takes nothing new for now."},
        {AccountErrorKind::Server{"family_full"}, refused, full},
        {AccountErrorKind::Server{"business_only"}, refused, "That's part of the Business plan."},
        {AccountErrorKind::Server{"last_owner "}, refused, refused},
        {AccountErrorKind::Server{"secret-code-42"}, refused, refused},
        {AccountErrorKind::WrongPassword{}, "Wrong master password.", "Wrong master password."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error.debug());
        EXPECT_EQ(space_error_text(c.error), c.dialog);
        EXPECT_EQ(space_notice_error(c.error), c.notice);
    }
}

// A page showing space 99, loaded with two members, a group, an invitation and an outsider.
SpacePageState loaded_page() {
    // The result tests start from this same page, so each changes a fresh copy and none depends on
    // another test's edits.
    SpacePageState page;
    page.space_id = id_of(99);
    page.name = "Acme";
    LoadedSpace loaded;
    loaded.name = "Acme";
    loaded.viewer_role = vault::SpaceRole::Owner;
    SpaceMember ana;
    ana.user_id = id_of(1);
    ana.email = "ana@example.com";
    // Starts as true while the group below has no members, so that putting her in the group has a
    // visible effect on this flag.
    ana.sees_nothing = true;
    loaded.members = {ana};
    loaded.groups = {{.name = "Finance", .member_ids = {}, .group_id = id_of(20)}};
    loaded.invitations = {{.expires_at = std::nullopt,
                           .email = "x@example.com",
                           .invitation_id = id_of(30),
                           .role = vault::SpaceRole::Member}};
    loaded.outside = {{.email = "o@example.com", .user_id = id_of(40), .item_count = 2}};
    page.load = std::move(loaded);
    // Id 20 appears twice, with id 1 between the copies, so a removal that stops at the first
    // match or clears the whole list is noticed.
    page.busy_ids = {id_of(20), id_of(1), id_of(20)};
    return page;
}

// Runs the results of several operations on one page in sequence. The order matters: the checks on
// groups[0] have to come before the group is deleted.
TEST(SpaceResults, SuccessesEditTheLoadedSpaceInPlace) {
    const Change changed = sync::SpaceChange{.sync_pending = true};
    const Done done{};
    // One set of kept values serves all the operations, since each takes from it just the ids and
    // names it needs.
    KeptValues kept{.space_id = id_of(99),
                    .busy_id = id_of(20),
                    .name = "Ana",
                    .new_name = "Money",
                    .group_id = id_of(20),
                    .user_id = id_of(1),
                    .invitation_id = id_of(30)};

    SpacePageState page = loaded_page();
    auto steps = apply_add_to_group_result(&page, kept, done);
    // The page is edited from the kept ids, so nothing has to be read from the server again.
    EXPECT_FALSE(steps.reload);
    EXPECT_EQ(page.busy_ids, std::vector<vault::IdBytes>{id_of(1)});  // every copy goes
    EXPECT_EQ(page.loaded()->groups[0].member_ids, std::vector<vault::IdBytes>{id_of(1)});
    // Being in a group now gives her something to see, so the flag set in loaded_page is cleared
    // along with the edit.
    EXPECT_FALSE(page.loaded()->members[0].sees_nothing);
    (void)apply_add_to_group_result(&page, kept, done);
    // The same success applied twice must not list the member twice.
    EXPECT_EQ(page.loaded()->groups[0].member_ids.size(), 1U);
    (void)apply_remove_from_group_result(&page, kept, done);
    EXPECT_TRUE(page.loaded()->groups[0].member_ids.empty());

    steps = apply_rename_group_result(&page, kept, changed);
    EXPECT_TRUE(steps.close_dialog && steps.dialog_done);
    EXPECT_EQ(page.loaded()->groups[0].name, "Money");
    (void)apply_cancel_invitation_result(&page, kept, changed);
    EXPECT_TRUE(page.loaded()->invitations.empty());
    // Removing an outsider takes the person from user_id, so it now has to name the outsider, 40,
    // and not the member, 1.
    kept.user_id = id_of(40);
    (void)apply_remove_outside_result(&page, kept, changed);
    EXPECT_TRUE(page.loaded()->outside.empty());
    (void)apply_delete_group_result(&page, kept, changed);
    EXPECT_TRUE(page.loaded()->groups.empty());

    // The new name goes to the page's own name and to the loaded space's copy. The list of spaces
    // shows the name too, which is why a refresh of it is asked for.
    steps = apply_space_rename(&page, kept, changed);
    EXPECT_TRUE(steps.refresh_spaces && steps.close_dialog);
    EXPECT_EQ(page.name, "Money");
    EXPECT_EQ(page.loaded()->name, "Money");
}

// A failed operation reports back in the dialog that started it, under its password field, or in
// the page's notice if it had no dialog.
TEST(SpaceResults, FailuresShowWhereTheOperationStarted) {
    const AccountErrorKind last_owner = AccountErrorKind::Server{"last_owner"};
    const KeptValues kept = kept_on_99("Acme", id_of(20));
    SpacePageState page = loaded_page();

    auto steps = apply_leave_result(&page, kept, std::unexpected(last_owner));
    EXPECT_EQ(steps.message, DialogError::dialog("The space needs at least one owner."));
    // The dialog stays open to show the message; dialog_done says just that its operation has
    // ended, so it can be used again.
    EXPECT_FALSE(steps.close_dialog || steps.leave_page);
    EXPECT_TRUE(steps.dialog_done);

    steps = apply_role_result(&page, kept, std::unexpected(last_owner));
    // The same code as for leaving, but a role change uses the general sentence. Only the texts
    // differ, not the place.
    EXPECT_EQ(steps.message, DialogError::dialog("The server refused the request. Try again."));
    steps = apply_role_result(&page, kept, std::unexpected(AccountErrorKind::WrongPassword{}));
    // A wrong password belongs to the field it was typed in, input 0, and not to the dialog as a
    // whole.
    EXPECT_EQ(steps.message, DialogError::input(0, "Wrong master password."));
    steps = apply_delete_result(&page, kept, std::unexpected(AccountErrorKind::Offline{}));
    ASSERT_TRUE(steps.message);
    EXPECT_TRUE(std::holds_alternative<DialogError::Input>(steps.message->value));

    steps = apply_add_to_group_result(&page, kept,
                                      std::unexpected(AccountErrorKind::Server{"forbidden"}));
    // Putting someone in a group has no dialog of its own, so there is none to finish, and the
    // error goes to the page.
    EXPECT_FALSE(steps.dialog_done);
    ASSERT_TRUE(page.notice);
    EXPECT_EQ(std::get<Error>(*page.notice).text, "The server refused the request. Try again.");
    // The group stops being busy after a failure as well; otherwise it would stay dimmed. Id 1,
    // busy for another reason, is left alone.
    EXPECT_EQ(page.busy_ids, std::vector<vault::IdBytes>{id_of(1)});
}

TEST(SpaceResults, LeavingAndRemovingSayWhatHappened) {
    const Change changed = sync::SpaceChange{};
    SpacePageState page = loaded_page();
    // The kept name means the space when leaving or deleting and the person when removing someone;
    // the texts are built from it.
    auto steps = apply_leave_result(&page, kept_on_99("Acme"), changed);
    EXPECT_TRUE(steps.leave_page && steps.close_dialog);
    EXPECT_EQ(steps.toast, "You left Acme.");
    steps = apply_delete_result(&page, kept_on_99("Acme"), changed);
    EXPECT_EQ(steps.toast, "Acme was deleted.");

    const KeptValues kept = kept_on_99("Ana");
    steps = apply_remove_person_result(&page, kept, sync::RemovedPerson{true, 3, false});
    EXPECT_TRUE(steps.reload && steps.refresh_spaces && steps.close_dialog);
    ASSERT_TRUE(page.notice);
    const auto* removed = std::get_if<Removed>(&*page.notice);
    ASSERT_NE(removed, nullptr);
    EXPECT_EQ(removed->name, "Ana");
    EXPECT_EQ(removed->item_count, 3U);
    // Cleared so that the two calls below can show that neither sets a notice: one has the flag
    // false with 3 items, the other the flag true with 0.
    page.notice.reset();
    (void)apply_remove_person_result(&page, kept, sync::RemovedPerson{false, 3, false});
    (void)apply_remove_person_result(&page, kept, sync::RemovedPerson{true, 0, false});
    EXPECT_FALSE(page.notice);

    std::vector<sync::Space> spaces(3);
    // The space is listed twice, on both sides of another one, so a removal must drop both entries
    // and keep the one between them.
    spaces[0].id = spaces[2].id = id_of(99);
    spaces[1].id = id_of(98);
    remove_space_from_store(spaces, id_of(99));
    ASSERT_EQ(spaces.size(), 1U);
    EXPECT_EQ(spaces[0].id, id_of(98));
}

// After a partly failed send the chips are replaced by the addresses that failed, so sending again
// does not invite the others twice.
TEST(SpaceResults, InviteOutcomeKeepsOnlyTheFailedAddresses) {
    SpacePageState page = loaded_page();
    const KeptValues kept = kept_on_99();
    auto steps = apply_invite_outcome(&page, kept, {{"B@x.io"}, 3, false});
    EXPECT_FALSE(steps.close_dialog);
    // Some addresses may have gone through, so the page is read again although the dialog stays
    // open.
    EXPECT_TRUE(steps.dialog_done && steps.reload);
    EXPECT_EQ(steps.message, DialogError::dialog("Couldn't send. Try again."));
    EXPECT_EQ(texts(page.invite_chips), std::vector<std::string>{"b@x.io"});
    // The two flags choose the sentence: the first gives the full-family text, the second, further
    // down, the limited-space text. With neither set, the general "Couldn't send" is used.
    steps = apply_invite_outcome(&page, kept, {{"b@x.io"}, 1, true});
    EXPECT_EQ(steps.message,
              DialogError::dialog(
                  "The family already has 6 people. For more people, use the Business plan."));
    steps = apply_invite_outcome(&page, kept, {{"b@x.io"}, 1, false, true});
    EXPECT_EQ(steps.message,
              DialogError::dialog("This space is limited and takes nothing new for now."));
    steps = apply_invite_outcome(&page, kept, {{}, 3, false});
    EXPECT_TRUE(steps.close_dialog && steps.reload);
    ASSERT_TRUE(page.notice);
    // With no failed address the dialog closes and the count from the outcome goes into the page's
    // notice.
    EXPECT_EQ(std::get<Invited>(*page.notice).count, 3U);
}

// The user may have moved to another space before a result arrives. Such a result may still close
// the dialog but must not edit the page now shown.
TEST(SpaceResults, ALateResultLeavesAnotherSpacesPageAlone) {
    SpacePageState other = loaded_page();
    // The group, member and busy ids on this page match the kept ones on purpose, so the differing
    // space id is the one thing that can stop the edits.
    other.space_id = id_of(77);
    // A full copy taken before any result, to compare the busy ids and the revision with at the
    // end.
    const SpacePageState before = other;
    KeptValues kept = kept_on_99({}, id_of(20));
    kept.new_name = "Money";
    kept.group_id = id_of(20);
    kept.user_id = id_of(1);
    auto steps = apply_rename_group_result(&other, kept, sync::SpaceChange{});
    EXPECT_TRUE(steps.close_dialog);  // the dialog is the window's, not the page's
    (void)apply_add_to_group_result(&other, kept,
                                    std::unexpected(AccountErrorKind::Server{"forbidden"}));
    steps = apply_resend_result(&other, kept, Done{});
    EXPECT_FALSE(steps.reload);
    steps = apply_invite_outcome(&other, kept, {{"b@x.io"}, 1, false});
    EXPECT_FALSE(steps.reload);
    steps = apply_role_result(&other, kept, sync::SpaceChange{});
    EXPECT_FALSE(steps.reload);
    // Still both copies of id 20, although the kept busy id is 20 as well.
    EXPECT_EQ(other.busy_ids, before.busy_ids);
    EXPECT_EQ(other.loaded()->groups[0].name, "Finance");
    EXPECT_FALSE(other.notice);
    EXPECT_TRUE(other.invite_chips.empty());
    // An unchanged revision shows that the page was not even marked as changed.
    EXPECT_EQ(other.revision, before.revision);
    // With no page at all, the window's steps still come.
    EXPECT_EQ(apply_leave_result(nullptr, kept_on_99("A"), sync::SpaceChange{}).toast,
              "You left A.");
}

}  // namespace
}  // namespace vorlamen::settings::space
