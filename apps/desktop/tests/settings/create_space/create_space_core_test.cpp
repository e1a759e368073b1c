/*
 * Drives the create-space wizard's state through free functions, with no window involved, and
 * checks the outcome. A test builds a CreateSpaceState, feeds it text and key events, and compares
 * both the returned Effect and the fields left in the state. wizard_texts and create_request then
 * read that same state to give the visible wording and the request to send. The people step is
 * reached through a kind and a non-blank name, and on_people_step takes that path for the tests
 * that need it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/i18n/translate.h"
#include "settings/create_space/create_space_state.h"
#include "settings/create_space/wizard_texts.h"

namespace vorlamen::settings::create_space {
namespace {

// Flattens the chips in order and puts "!" before an invalid one, so a single vector comparison
// checks text, order and validity: the invalid chip "plain" becomes "!plain".
std::vector<std::string> texts_of(const space::InviteChips& list) {
    std::vector<std::string> out;
    for (const space::InviteChip& chip : list.chips()) {
        out.push_back(chip.valid ? chip.text : "!" + chip.text);
    }
    return out;
}

// The checks here are EXPECT because gtest's ASSERT needs a function returning void. A failed step
// is therefore reported and the state is still returned. The name keeps its outer spaces on
// purpose: the request test relies on them to see the name trimmed to "Acme".
CreateSpaceState on_people_step(SpaceKind kind = SpaceKind::Business) {
    CreateSpaceState state;
    state.own_email = "me@example.com";
    EXPECT_EQ(choose_kind(state, kind), Effect::FocusName);
    on_name_text(state, "  Acme  ");
    EXPECT_EQ(next(state), Effect::FocusPeople);
    return state;
}

// Each text typed and ended with a comma, as the people field takes it.
TEST(CreateSpaceWizard, TypedAddressesBecomeChipsAsTheRulesSay) {
    using space::InviteNote;
    struct Case {
        const char* name;
        std::vector<std::string> typed;
        // Expected chips in the form texts_of gives, with "!" marking the invalid ones.
        std::vector<std::string> chips;
        InviteNote note;
    };
    const std::vector<Case> cases{
        {"brackets and case", {" <Ana@Example.COM> "}, {"ana@example.com"}, InviteNote::None},
        {"duplicate leaves no trace", {"a@x.org", "A@X.org"}, {"a@x.org"}, InviteNote::None},
        {"own address in any case", {"ME@example.com"}, {}, InviteNote::OwnEmail},
        {"a later add clears the own notice",
         {"me@example.com", "b@y.org"},
         {"b@y.org"},
         InviteNote::None},
        {"empty after trimming changes nothing",
         {"me@example.com", " <> "},
         {},
         InviteNote::OwnEmail},
        {"not addresses",
         {"plain", "@x.org", "a@b@c.org", "a@nodot", "a@.org", "a@org.", "a\tb@x.org"},
         {"!plain", "!@x.org", "!a@b@c.org", "!a@nodot", "!a@.org", "!a@org.", "!a\tb@x.org"},
         InviteNote::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh state for each case, since chips and the own-address note both carry over from
        // one typed text to the next.
        CreateSpaceState state = on_people_step();
        for (const std::string& text : c.typed) {
            // The added comma completes the text, so it is committed at once. For " <> " nothing
            // is left after trimming, and the earlier OwnEmail note survives.
            on_people_text(state, text + ",");
        }
        EXPECT_EQ(texts_of(state.chips), c.chips);
        EXPECT_EQ(state.chips.note, c.note);
        EXPECT_EQ(state.people_text, "");
    }
}

TEST(CreateSpaceWizard, TextAfterTheLastSeparatorStaysTyped) {
    CreateSpaceState state = on_people_step();
    on_people_text(state, "a@x.org");
    EXPECT_TRUE(state.chips.empty());
    EXPECT_EQ(state.people_text, "a@x.org");
    on_people_text(state, "a@x.org, b@y.org,c@");
    EXPECT_EQ(texts_of(state.chips), (std::vector<std::string>{"a@x.org", "b@y.org"}));
    EXPECT_EQ(state.people_text, "c@");
    // Committing everything takes every piece, whatever separates them.
    state.people_text = "c@z.org;d@w.org\n e@v.org  ";
    // With true the last piece is taken even though no separator ends it by itself. New chips go
    // after the existing ones, and the trailing spaces add no empty chip.
    commit_people(state, true);
    EXPECT_EQ(texts_of(state.chips),
              (std::vector<std::string>{"a@x.org", "b@y.org", "c@z.org", "d@w.org", "e@v.org"}));
    EXPECT_EQ(state.people_text, "");
}

TEST(CreateSpaceWizard, StepsForwardAndBack) {
    CreateSpaceState state;
    // Enter on the purpose step goes on with the kind as it is.
    EXPECT_EQ(on_enter_key(state), Effect::FocusName);
    EXPECT_EQ(state.step, CreateStep::Name);
    EXPECT_EQ(state.kind, SpaceKind::Business);
    EXPECT_EQ(on_enter_key(state), Effect::None);  // the inputs handle Enter there

    on_name_text(state, "   ");
    // A name of blanks counts as empty, so Next stays on the step and raises name_required instead
    // of moving on.
    EXPECT_EQ(next(state), Effect::None);
    EXPECT_TRUE(state.name_required);
    EXPECT_EQ(wizard_texts(state).name_error, "Type a name to continue.");
    on_name_text(state, "A");
    EXPECT_FALSE(state.name_required);
    EXPECT_EQ(next(state), Effect::FocusPeople);

    state.people_text = "half";
    // Three calls walk from the people step to the name step, to the purpose step, and then ask to
    // close.
    EXPECT_EQ(back(state), Effect::FocusName);
    EXPECT_EQ(back(state), Effect::FocusView);
    EXPECT_EQ(back(state), Effect::Close);
    EXPECT_EQ(state.name, "A");  // going back keeps what was typed
    EXPECT_EQ(state.people_text, "half");

    // While the space is being created the state is locked: next, back and choose_kind all return
    // None, and the kind stays Business although Family was asked for.
    state.phase = Creating{};
    EXPECT_EQ(next(state), Effect::None);
    EXPECT_EQ(back(state), Effect::None);
    EXPECT_EQ(choose_kind(state, SpaceKind::Family), Effect::None);
    EXPECT_EQ(state.kind, SpaceKind::Business);
    EXPECT_FALSE(may_dismiss(state));
    // A failure lifts the lock again, so the window may be dismissed.
    state.phase = Failed{};
    EXPECT_TRUE(may_dismiss(state));
}

// The name step's error answers a Next there: back on the purpose step and on to the name step
// again, with a kind chosen or with Enter, it shows no more until the next empty Next.
TEST(CreateSpaceWizard, TheNameErrorDoesNotOutliveItsStep) {
    // Both ways off the purpose step must clear the error, as choosing a card and pressing Enter
    // are separate entry points.
    for (const bool by_card : {true, false}) {
        SCOPED_TRACE(by_card ? "a card" : "Enter");
        CreateSpaceState state;
        ASSERT_EQ(on_enter_key(state), Effect::FocusName);
        EXPECT_EQ(next(state), Effect::None);
        ASSERT_TRUE(state.name_required);
        EXPECT_EQ(back(state), Effect::FocusView);
        EXPECT_EQ(by_card ? choose_kind(state, SpaceKind::Family) : on_enter_key(state),
                  Effect::FocusName);
        EXPECT_FALSE(state.name_required);
        EXPECT_EQ(wizard_texts(state).name_error, "");
    }
}

TEST(CreateSpaceWizard, NameIsCutToOneHundredScalarValues) {
    CreateSpaceState state;
    on_name_text(state, std::string(150, 'n'));
    EXPECT_EQ(state.name, std::string(100, 'n'));
    std::string accented;
    // Each letter takes two bytes in UTF-8, so a limit counted in bytes would keep 50 letters
    // instead of 100.
    for (int i = 0; i < 120; ++i) {
        accented += "\u00e9";
    }
    on_name_text(state, accented);
    EXPECT_EQ(state.name.size(), 200U);  // 100 two-byte scalar values
    // The emoji is one scalar value but four bytes. Three scalar values are therefore 1 + 1 + 4 =
    // 6 bytes, and the cut must not fall inside the emoji.
    EXPECT_EQ(cut_to_scalars("ab\U0001F600c", 3), "ab\U0001F600");
}

TEST(CreateSpaceWizard, TypingCommitsCompletedAddresses) {
    CreateSpaceState state = on_people_step();
    on_people_text(state, "a@x.org");
    EXPECT_TRUE(state.chips.empty());
    on_people_text(state, "a@x.org, b@y");
    EXPECT_EQ(texts_of(state.chips), (std::vector<std::string>{"a@x.org"}));
    EXPECT_EQ(state.people_text, "b@y");  // what follows the last separator stays typed
    // Enter with text commits everything and stays; Enter on the empty input goes on.
    state.people_text = "b@y.org";
    EXPECT_EQ(on_people_enter(state), Effect::None);
    EXPECT_EQ(state.step, CreateStep::People);
    EXPECT_EQ(texts_of(state.chips), (std::vector<std::string>{"a@x.org", "b@y.org"}));
    EXPECT_EQ(wizard_texts(state).next, "Create space and send 2 invitations");
    // With the field now empty, Enter acts as Next and asks for creation. Effect::Create is only a
    // return value here, so nothing is sent.
    EXPECT_EQ(on_people_enter(state), Effect::Create);

    // The addresses come from the chips, in the order they were added.
    const CreateRequest request = create_request(state);
    EXPECT_EQ(request.name, "Acme");
    EXPECT_EQ(request.addresses, (std::vector<std::string>{"a@x.org", "b@y.org"}));
}

TEST(CreateSpaceWizard, AnInvalidChipBlocksCreation) {
    CreateSpaceState state = on_people_step();
    state.people_text = "nope, c@z.org";
    EXPECT_EQ(next(state), Effect::None);
    const WizardTexts texts = wizard_texts(state);
    EXPECT_EQ(texts.people_notice, (Notice{"Check this e-mail: nope", true}));
    // Only valid chips are counted: two chips, one invitation.
    EXPECT_EQ(texts.next, "Create space and send 1 invitation");
    // Index 0 is "nope". Without it only the valid address remains and the same Next goes through.
    remove_chip(state, 0);
    EXPECT_EQ(next(state), Effect::Create);
}

TEST(CreateSpaceWizard, FamilyKeepsFiveAddresses) {
    CreateSpaceState state = on_people_step();
    state.people_text = "a@x.org b@x.org c@x.org d@x.org e@x.org f@x.org g@x.org";
    commit_people(state, true);
    ASSERT_EQ(state.chips.size(), 7U);
    EXPECT_EQ(back(state), Effect::FocusName);
    EXPECT_EQ(back(state), Effect::FocusView);
    // Switching to Family cuts the list from the end. Five addresses plus the owner make the six
    // people a family holds, so f and g are dropped.
    EXPECT_EQ(choose_kind(state, SpaceKind::Family), Effect::FocusName);
    EXPECT_EQ(texts_of(state.chips),
              (std::vector<std::string>{"a@x.org", "b@x.org", "c@x.org", "d@x.org", "e@x.org"}));
    EXPECT_TRUE(state.family_full);
    EXPECT_EQ(wizard_texts(state).people_notice,
              (Notice{"A family holds up to 6 people, counting you.", true}));
    // Removing one chip leaves four, which makes room and clears the full flag.
    remove_chip(state, 4);
    EXPECT_FALSE(state.family_full);
    state.people_text = "x@x.org y@x.org,";
    // With false only completed text is taken. The final comma completes both addresses, but one
    // place is free: x becomes the fifth chip, y is dropped and the flag is set again.
    commit_people(state, false);
    EXPECT_EQ(state.chips.size(), 5U);
    EXPECT_EQ(state.chips.chips().back().text, "x@x.org");
    EXPECT_TRUE(state.family_full);
}

TEST(CreateSpaceWizard, TextsFollowTheState) {
    CreateSpaceState state;
    state.own_email = "me@example.com";
    WizardTexts texts = wizard_texts(state);
    EXPECT_EQ(texts.counter, "Step 1 of 3");
    EXPECT_EQ(texts.back, "Cancel");
    EXPECT_EQ(texts.next, "Continue");
    // With no name typed, the preview uses "Your space" in its place.
    EXPECT_EQ(texts.preview_subject, "An invitation to Your space on Vorlamen");
    EXPECT_EQ(texts.preview_text, "me@example.com invited you to join Your space\u2026");
    // Choosing a kind also moves on to the name step, hence the new counter and the Back label.
    choose_kind(state, SpaceKind::Family);
    texts = wizard_texts(state);
    EXPECT_EQ(texts.counter, "Step 2 of 3");
    EXPECT_EQ(texts.back, "Back");
    EXPECT_EQ(texts.name_placeholder, "Family name");

    struct Row {
        const char* name;
        std::vector<std::string> typed;
        SpaceKind kind;
        Notice notice;
    };
    // The rows also fix which notice wins: an invalid chip comes before the own address, and the
    // own address before the count. The count includes the owner, so two chips read as 3 people.
    const std::vector<Row> rows{
        {"none yet",
         {},
         SpaceKind::Business,
         {"Separate with a comma or Enter. Anyone without an account creates one with that "
          "e-mail.",
          false}},
        {"business count",
         {"a@x.org", "b@x.org"},
         SpaceKind::Business,
         {"With you, 3 people. Everyone joins as a member; you pick admins later, in People.",
          false}},
        {"family count",
         {"a@x.org", "b@x.org"},
         SpaceKind::Family,
         {"With you, 3 of 6 people. Everyone joins as a member; you pick admins later, in "
          "People.",
          false}},
        {"own address",
         {"a@x.org", "me@example.com"},
         SpaceKind::Family,
         {"You're already in the space as the owner.", true}},
        {"invalid outranks own",
         {"bad", "me@example.com"},
         SpaceKind::Family,
         {"Check this e-mail: bad", true}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CreateSpaceState people = on_people_step(row.kind);
        for (const std::string& typed : row.typed) {
            on_people_text(people, typed + ",");
        }
        EXPECT_EQ(wizard_texts(people).people_notice, row.notice);
    }
    CreateSpaceState family = on_people_step(SpaceKind::Family);
    EXPECT_EQ(wizard_texts(family).description,
              "Up to 6 people, counting you. Each person gets an e-mail when you create the "
              "space.");
    EXPECT_EQ(wizard_texts(family).next, "Create space");

    family.phase = Creating{};
    EXPECT_EQ(wizard_texts(family).next, "Creating the space\u2026");
    // A total of one gives the singular text without a count; with more, the pair reads as current
    // and total.
    family.phase = Sending{1, 1};
    EXPECT_EQ(wizard_texts(family).next, "Sending the invitation\u2026");
    family.phase = Sending{2, 3};
    EXPECT_EQ(wizard_texts(family).next, "Sending invitations\u2026 2 of 3");
    family.phase = Failed{};
    EXPECT_EQ(wizard_texts(family).failed,
              "Couldn't create the space. Check your connection and try again.");

    // The locale is global and is read when the texts are built, so the same state now answers in
    // Portuguese. It must be set back or later tests would compare English with Portuguese.
    i18n::set_current_locale("pt-BR");
    EXPECT_EQ(wizard_texts(family).counter, "Passo 3 de 3");
    i18n::set_current_locale("en");
}

// The index is the zero-based place of the invitation just handled, and the result names the next
// one counted from one. The rows match min(index + 2, total): index 0 of 3 gives 2, and index 2 of
// 3 would give 4 but stays at 3.
TEST(CreateSpaceProgress, CountsTheNextInvitationCapped) {
    struct Row {
        std::size_t index;
        std::size_t total;
        Sending expected;
    };
    for (const Row& row :
         std::vector<Row>{{0, 1, {1, 1}}, {0, 3, {2, 3}}, {1, 3, {3, 3}}, {2, 3, {3, 3}}}) {
        EXPECT_EQ(progress_after(row.index, row.total), row.expected);
    }
}

}  // namespace
}  // namespace vorlamen::settings::create_space
