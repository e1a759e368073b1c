/*
 * Drives FormMenuState through keyboard and pointer calls and checks its fields after each one.
 * open puts up a page for a subject, move and hover change the highlighted row, and show_kinds and
 * back go between the actions and the list of kinds below them. A pointer step is a pending return
 * to the actions, which fire_pointer_step carries out unless something has cancelled it. The state
 * carries over from call to call, so an expectation depends on all the calls before it in its
 * test.
 */
#include "command/form/model/form_menu.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace vorlamen::command::form {
namespace {

using vault::ContentKind;
using Opened = FormMenuState::Opened;

// A subject for an item that is already stored, which is what the actions page needs in order to
// open.
FormMenuSubject stored(ContentKind kind, bool bulk = false) {
    FormMenuSubject subject;
    subject.kind = kind;
    subject.stored = true;
    subject.bulk = bulk;
    return subject;
}

// Leaves the stored flag at its default. save_in counts the spaces from 0, with nullopt for none
// chosen, and unlisted marks a chosen space that is not among those offered.
FormMenuSubject new_item(std::size_t spaces, std::optional<std::size_t> save_in = std::nullopt,
                         bool unlisted = false) {
    FormMenuSubject subject;
    subject.kind = ContentKind::Login;
    subject.spaces = spaces;
    subject.save_in = save_in;
    subject.save_in_unlisted = unlisted;
    return subject;
}

TEST(FormMenuLists, ActionsAndKindsFollowTheForm) {
    using A = FormAction;
    struct Row {
        ContentKind kind;
        bool bulk;
        std::vector<FormAction> actions;
    };
    // Only the login has the action to add a site. Changing the kind is missing for a bulk form
    // and for an account, which also moves the later rows up by one.
    const std::vector<Row> rows{
        {ContentKind::Login,
         false,
         {A::AddField, A::AddTag, A::AddSite, A::ChangeKind, A::Discard}},
        {ContentKind::SecureNote, false, {A::AddField, A::AddTag, A::ChangeKind, A::Discard}},
        {ContentKind::Login, true, {A::AddField, A::AddTag, A::AddSite, A::Discard}},
        {ContentKind::Account, false, {A::AddField, A::AddTag, A::Discard}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(form_actions(row.kind, row.bulk), row.actions)
            << static_cast<int>(row.kind) << " bulk " << row.bulk;
    }
    // The form's own kind is left out and the others keep their order, so both lists here have
    // five entries.
    EXPECT_EQ(form_kinds(ContentKind::Login),
              (std::vector{ContentKind::SecureNote, ContentKind::CreditCard, ContentKind::Identity,
                           ContentKind::ApiKey, ContentKind::Wifi}));
    EXPECT_EQ(form_kinds(ContentKind::Identity),
              (std::vector{ContentKind::Login, ContentKind::SecureNote, ContentKind::CreditCard,
                           ContentKind::ApiKey, ContentKind::Wifi}));
    EXPECT_TRUE(form_kinds(ContentKind::Account).empty());
}

TEST(FormMenuState, OpensTogglesAndHighlightsFromTheKeyboardOnly) {
    FormMenuState state;
    // The actions are refused for an item that is not stored, and the state stays closed.
    EXPECT_EQ(state.open(FormMenuPage::Actions, true, new_item(2)), Opened::Ignored);
    EXPECT_FALSE(state.shown());
    EXPECT_EQ(state.page_byte(), form_menu_closed);

    EXPECT_EQ(state.open(FormMenuPage::Actions, true, stored(ContentKind::Login)), Opened::Opened);
    // The second argument tells whether the keyboard opened the menu: only then does a row start
    // out highlighted.
    EXPECT_EQ(state.menu_choice, std::optional<std::size_t>(0));
    EXPECT_EQ(state.rows(), 5u);
    // Opening the page that is already shown closes it, so the same call works as a toggle.
    EXPECT_EQ(state.open(FormMenuPage::Actions, true, stored(ContentKind::Login)), Opened::Closed);
    EXPECT_FALSE(state.shown());

    EXPECT_EQ(state.open(FormMenuPage::Actions, false, stored(ContentKind::Login)), Opened::Opened);
    EXPECT_EQ(state.menu_choice, std::nullopt);
    // Up from no highlight is the last row, down from the last wraps to the first.
    state.move(-1);
    EXPECT_EQ(state.menu_choice, std::optional<std::size_t>(4));
    state.move(+1);
    EXPECT_EQ(state.menu_choice, std::optional<std::size_t>(0));
    // From row 0 the first step up wraps to 4, and the second goes on to 3.
    state.move(-1);
    state.move(-1);
    EXPECT_EQ(state.menu_choice, std::optional<std::size_t>(3));
}

TEST(FormMenuState, SaveInRowsMarkAndStart) {
    struct Row {
        const char* name;
        FormMenuSubject subject;
        std::optional<std::size_t> marked;
        std::size_t keyboard;
    };
    // Row 0 is the personal choice and space i stands at row i + 1, so save_in 1 is marked at row
    // 2. With a space that is no longer offered nothing is marked, and the keyboard starts at row
    // 0.
    const std::vector<Row> rows{
        {"personal", new_item(2), 0, 0},
        {"second space", new_item(2, 1), 2, 2},
        {"space no longer offered", new_item(2, std::nullopt, true), std::nullopt, 0},
        {"no spaces", new_item(0), 0, 0},
    };
    for (const Row& row : rows) {
        FormMenuState state;
        ASSERT_EQ(state.open(FormMenuPage::SaveIn, true, row.subject), Opened::Opened) << row.name;
        EXPECT_EQ(state.rows(), row.subject.spaces + 1) << row.name;
        EXPECT_EQ(state.marked_row, row.marked) << row.name;
        EXPECT_EQ(state.menu_choice, std::optional(row.keyboard)) << row.name;
        // The mark and the highlight are separate: opened with the pointer, the same subject has
        // no highlighted row, whichever row is marked.
        FormMenuState pointer;
        (void)pointer.open(FormMenuPage::SaveIn, false, row.subject);
        EXPECT_EQ(pointer.menu_choice, std::nullopt) << row.name;
    }
    // A single row: up and down stay on it.
    FormMenuState alone;
    (void)alone.open(FormMenuPage::SaveIn, true, new_item(0));
    alone.move(+1);
    EXPECT_EQ(alone.menu_choice, std::optional<std::size_t>(0));
    alone.move(-1);
    EXPECT_EQ(alone.menu_choice, std::optional<std::size_t>(0));
}

TEST(FormMenuState, KindsOpenAndGoBack) {
    FormMenuState state;
    (void)state.open(FormMenuPage::Actions, true, stored(ContentKind::Login));
    // Moves to the kinds without highlighting one, even though the menu was opened from the
    // keyboard.
    state.show_kinds();
    EXPECT_EQ(state.menu, FormMenuPage::Kinds);
    EXPECT_EQ(state.menu_choice, std::nullopt);
    EXPECT_EQ(state.rows(), 5u);
    // back answers true only when it closes the menu. From the kinds it returns to the actions, so
    // the answer is false and the highlight goes to the row that led there, row 3 for a login.
    EXPECT_FALSE(state.back());
    EXPECT_EQ(state.menu, FormMenuPage::Actions);
    EXPECT_EQ(state.menu_choice, state.change_kind_row());
    EXPECT_EQ(state.change_kind_row(), std::optional<std::size_t>(3));
    EXPECT_TRUE(state.back());
    EXPECT_FALSE(state.shown());

    // Without "Change type" there is no kinds list to show.
    FormMenuState bulk;
    (void)bulk.open(FormMenuPage::Actions, true, stored(ContentKind::Login, true));
    // Has no effect on a bulk form, and the actions stay up.
    bulk.show_kinds();
    EXPECT_EQ(bulk.menu, FormMenuPage::Actions);
    // Asking for the kinds page directly is refused too, for a kind that cannot be changed.
    EXPECT_EQ(bulk.open(FormMenuPage::Kinds, true, stored(ContentKind::Account)), Opened::Ignored);
}

// Follows the pointer from row to row. Start tells the caller that a step is now pending, and the
// test plays the later moment itself by calling fire_pointer_step.
TEST(FormMenuState, PointerSteps) {
    FormMenuState state;
    (void)state.open(FormMenuPage::Actions, false, stored(ContentKind::Login));
    // Entering a row highlights it, leaving it removes the highlight.
    EXPECT_EQ(state.hover(FormMenuList::Actions, 1, true), PointerStep::None);
    EXPECT_EQ(state.menu_choice, std::optional<std::size_t>(1));
    (void)state.hover(FormMenuList::Actions, 1, false);
    EXPECT_EQ(state.menu_choice, std::nullopt);
    // Entering "Change type" opens the kinds at once.
    (void)state.hover(FormMenuList::Actions, 3, true);
    EXPECT_EQ(state.menu, FormMenuPage::Kinds);
    // Another actions row starts the step; back on "Change type" cancels it.
    EXPECT_EQ(state.hover(FormMenuList::Actions, 0, true), PointerStep::Start);
    EXPECT_EQ(state.pointer_step, std::optional<std::size_t>(0));
    EXPECT_EQ(state.hover(FormMenuList::Actions, 3, true), PointerStep::None);
    EXPECT_EQ(state.pointer_step, std::nullopt);
    // Firing with nothing pending must change nothing, so a call that arrives after the step was
    // cancelled does no harm.
    state.fire_pointer_step();
    EXPECT_EQ(state.menu, FormMenuPage::Kinds);
    // Leaving the step's row cancels it too.
    (void)state.hover(FormMenuList::Actions, 1, true);
    (void)state.hover(FormMenuList::Actions, 1, false);
    EXPECT_EQ(state.pointer_step, std::nullopt);
    // A finished step returns to the actions with its row highlighted.
    (void)state.hover(FormMenuList::Actions, 0, true);
    // This time the step was not cancelled, so the kinds close and row 0, where the pointer rests,
    // is highlighted.
    state.fire_pointer_step();
    EXPECT_EQ(state.menu, FormMenuPage::Actions);
    EXPECT_EQ(state.menu_choice, std::optional<std::size_t>(0));

    // Kinds rows highlight; rows of lists not shown, and rows past the end, do nothing.
    state.show_kinds();
    (void)state.hover(FormMenuList::Kinds, 2, true);
    EXPECT_EQ(state.menu_choice, std::optional<std::size_t>(2));
    (void)state.hover(FormMenuList::Kinds, 9, true);
    (void)state.hover(FormMenuList::SaveIn, 0, true);
    EXPECT_EQ(state.menu_choice, std::optional<std::size_t>(2));
    // Any key step drops a pending pointer step.
    (void)state.hover(FormMenuList::Actions, 0, true);
    // The key press cancels the step begun just before, so the late call below finds nothing to do
    // and the kinds stay up.
    state.move(+1);
    EXPECT_EQ(state.pointer_step, std::nullopt);
    state.fire_pointer_step();
    EXPECT_EQ(state.menu, FormMenuPage::Kinds);
}

}  // namespace
}  // namespace vorlamen::command::form
