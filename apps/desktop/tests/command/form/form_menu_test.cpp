// The form's popup, the change of kind and the save-in list, driven through the form in a command
// window with the real key bindings.

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "base/i18n/ui_language.h"
#include "command/form/form_confirmation_view.h"
#include "command/form/form_menu_view.h"
#include "command/form/save_in_button.h"
#include "design/element_id.h"
#include "design/icon_pixmap.h"
#include "design/menu.h"
#include "tests/command/form/form_test_items.h"
#include "tests/command/form/form_window_fixture.h"
#include "tests/layout/layout_expect.h"
#include "vault/store/items.h"

namespace vorlamen::command::form {
namespace {

using design::menu::MenuAccessory;
using design::menu::MenuItem;
using design::menu::MenuView;
using testing::FormWindowTest;
using vault::ContentKind;
using vault::FieldId;

// What a list shows: each entry's text ("-" for a separator, "# " before a heading), and after an
// item " [keys]" for a key cap, " >" for a chevron, " *" for the selected mark.
std::vector<std::string> shown_rows(const MenuView* list) {
    std::vector<std::string> out;
    // A missing or hidden list gives no rows, so a comparison with expected rows fails with a
    // readable difference instead of a crash.
    if (list == nullptr || !list->isVisible()) {
        return out;
    }
    for (const auto& entry : list->menu().entries) {
        if (const auto* item = std::get_if<MenuItem>(&entry)) {
            std::string row = item->label.toStdString();
            // The marks are part of the compared text, so a test on the rows also checks the
            // accessories. An accessory of another kind adds nothing and goes unnoticed here.
            switch (item->accessory.kind) {
                case MenuAccessory::Kind::Shortcut:
                    row += " [" + item->accessory.keys.join(QLatin1Char('+')).toStdString() + "]";
                    break;
                case MenuAccessory::Kind::Submenu:
                    row += " >";
                    break;
                case MenuAccessory::Kind::Dot:
                    row += " *";
                    break;
                default:
                    break;
            }
            out.push_back(row);
        } else if (std::holds_alternative<design::menu::Separator>(entry)) {
            out.emplace_back("-");
        } else if (const auto* heading = std::get_if<design::menu::Heading>(&entry)) {
            out.push_back("# " + heading->text.toStdString());
        }
    }
    return out;
}

// The helpers look widgets up by object name on each call, because opening, closing and rendering
// change what exists. Rows are numbered over the choosable entries alone: separators and headings
// take no number, both for clicks and for the highlight.
class FormMenuTest : public FormWindowTest {
  protected:
    void SetUp() override {
        FormWindowTest::SetUp();
        // Earlier clicks leave the pointer anywhere; a list shown under it would be hovered.
        QTest::mouseMove(view_.get(), QPoint(1, 1));
        settle();
    }
    // Null means that no popup is open or that the form itself is gone. The tests rely on this to
    // tell closed from open, so the result should be asked for anew after each step.
    FormMenuView* popup() {
        return form_view() != nullptr
                   ? form_view()->findChild<FormMenuView*>(QStringLiteral("form-menu"))
                   : nullptr;
    }
    FormConfirmationView* confirmation() {
        return form_view() != nullptr ? form_view()->findChild<FormConfirmationView*>(
                                            QStringLiteral("form-confirmation"))
                                      : nullptr;
    }
    // Needs an open form: there is no null check here, unlike in popup() and confirmation().
    ItemForm& form() { return form_view()->form(); }
    // No value stands both for a missing list and for a list with nothing highlighted, so a test
    // that expects none has to know first that the list is there.
    std::optional<std::size_t> highlighted(const MenuView* list) {
        return list != nullptr ? list->menu().selected : std::nullopt;
    }
    // Qt reports a focus widget only for the active window, so key presses and the focus checks
    // need the window to be active first.
    void activate() {
        if (QApplication::activeWindow() != view_.get()) {
            QApplication::setActiveWindow(view_.get());
        }
    }
    void ctrl_k() {
        activate();
        press(Qt::Key_K, Qt::ControlModifier);
    }
    // A click on a row as a person makes it, on the row drawn now.
    void click_row(const MenuView* list, std::size_t row) {
        // A failed ASSERT returns from this helper only. The calling test runs on, so callers
        // check the effect of the click themselves.
        ASSERT_NE(list, nullptr);
        QWidget* shown = nullptr;
        // More than one widget can carry the same row name, so hidden ones are passed over. With
        // several visible, the last one found is clicked.
        for (QWidget* each : list->findChildren<QWidget*>(
                 design::element_id(list->objectName().toStdString(), row))) {
            if (each->isVisible()) {
                shown = each;
            }
        }
        ASSERT_NE(shown, nullptr) << row;
        QTest::mouseClick(shown, Qt::LeftButton);
        settle();
    }
    void click(const char* name) {
        auto* widget = form_view()->findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_NE(widget, nullptr) << name;
        QTest::mouseClick(widget, Qt::LeftButton);
        settle();
    }
    // The row's pointer report, as the design menu sends it on enter and leave.
    static void hover(const MenuView* list, std::size_t row, bool entered) {
        // Calls the list's own callback rather than moving the mouse, so a move between rows takes
        // two calls: entered false for the old row, then true for the new one.
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(list->menu().on_hover);
        (*list->menu().on_hover)(row, entered);
        settle();
    }
    void click_confirmation(const char* name) {
        ASSERT_NE(confirmation(), nullptr);
        // Searches inside the confirmation and not the whole form. Both kinds of confirmation name
        // their accepting button "confirm-ask", so the same call serves either.
        auto* button = confirmation()->findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }
    std::vector<std::string> confirmation_texts() {
        std::vector<std::string> out;
        if (confirmation() == nullptr) {
            return out;
        }
        for (const QLabel* label : confirmation()->findChildren<QLabel*>()) {
            // Visibility is judged relative to the confirmation, so labels it has hidden itself
            // are left out, whatever the state of the window around it.
            if (label->isVisibleTo(confirmation())) {
                out.push_back(label->text().toStdString());
            }
        }
        return out;
    }
};

// A login with a user name, a password, one website and two passkeys.
vault::Item passkey_login() {
    vault::Item item = vault::testing::login_item("Shop", "secret", 1);
    vault::Login& login = *item.content.login();
    login.username = vault::SecretString("ana");
    vault::Passkey first;
    first.rp_id = vault::SecretString("shop.example");
    first.user_name = vault::SecretString("ana");
    // The copy keeps the same site and differs in user name alone, so the two passkeys are
    // separate entries for one website.
    vault::Passkey second = first;
    second.user_name = vault::SecretString("ana2");
    login.passkeys = {first, second};
    return item;
}

// Builds a form with no window or view, for tests of the form's own logic.
ItemForm stored_form(const vault::Item& item) {
    // As the opener does: the stored lists first, then the inputs and their baseline.
    ItemForm form = ItemForm::make(item.content.kind(), false, nullptr);
    form.load_item(item);
    form.build_fields(vault::Draft::from_item(item, draft_locale()));
    return form;
}

TEST(FormMenuLabels, WhatAChangeOfKindDrops) {
    vault::Item one_passkey = passkey_login();
    // One passkey is left to get the singular "1 passkey", against "2 passkeys" in the first case.
    // The three old passwords below give the counted label "3 previous passwords".
    one_passkey.content.login()->passkeys.resize(1);
    for (int i = 0; i < 3; ++i) {
        one_passkey.content.login()->previous_passwords.push_back(
            {vault::SecretString("old" + std::to_string(i)), i});
    }
    vault::Item person = testing::identity_item();
    vault::Item company = testing::identity_item();
    // The company differs from the person in this one field, so the extra "Full name" in its
    // expected labels can come from nothing else.
    company.content.identity()->entity = vault::IdentityEntity::Company;
    struct Case {
        const char* name;
        vault::Item item;
        ContentKind to;
        std::vector<std::string> labels;
    };
    const std::vector<Case> cases{
        {"two passkeys",
         passkey_login(),
         ContentKind::SecureNote,
         {"Username", "Password", "Website", "2 passkeys"}},
        {"one passkey and old passwords",
         one_passkey,
         ContentKind::SecureNote,
         {"Username", "Password", "Website", "1 passkey", "3 previous passwords"}},
        {"a person's name moves to the cardholder", person, ContentKind::CreditCard, {"Email"}},
        {"a company's contact has no place on a card",
         company,
         ContentKind::CreditCard,
         {"Full name", "Email"}},
    };
    for (const Case& row : cases) {
        const ItemForm form = stored_form(row.item);
        // The whole vector is compared, so the order of the labels is checked along with their
        // wording. It is the order in which the confirmation lists them to the user.
        EXPECT_EQ(form.dropped_labels(row.to), row.labels) << row.name;
    }
}

TEST(FormMenuChoices, StaleChoicesDoNothing) {
    ItemForm form = stored_form(passkey_login());
    // Taken before any choice, so the comparison further down shows that none of the stale calls
    // changed a value.
    const vault::Draft before = form.current_draft();
    // Closed, past each list's end, and an accept with nothing to accept.
    form.choose_menu_entry(0, std::nullopt);
    for (const FormMenuPage page : {FormMenuPage::Actions, FormMenuPage::Kinds}) {
        ASSERT_TRUE(form.open_menu(page, true, std::nullopt));
        // Both lists have five rows for a login, numbered 0 to 4, so 9 names no row. The page must
        // stay open, since nothing was chosen.
        form.choose_menu_entry(9, std::nullopt);
        EXPECT_EQ(form.menu.menu, page);
        // Closed by hand because the stale choice left it open, and the next round has to open its
        // page from a closed menu.
        form.close_menu(std::nullopt);
    }
    form.accept_confirmation();
    form.keep_editing();
    EXPECT_EQ(form.current_draft(), before);
    EXPECT_FALSE(form.confirmation.has_value());
    EXPECT_FALSE(form.has_unsaved_changes());
    // The save-in list past its end is the personal vault.
    vault::IdBytes team{};
    team.fill(3);
    form.spaces = {SpaceChoice{team, "Team"}};
    // Starting from the team makes the fallback visible: with no choice set beforehand, the
    // expected result would already be there.
    form.save_in = team;
    ASSERT_TRUE(form.open_menu(FormMenuPage::SaveIn, true, std::nullopt));
    // With one space the rows are 0 for "Personal" and 1 for "Team", so 7 is past the end. Unlike
    // the other two pages, this one takes it as a choice and closes.
    form.choose_menu_entry(7, std::nullopt);
    EXPECT_EQ(form.save_in, std::nullopt);
    EXPECT_FALSE(form.menu.shown());
}

TEST_F(FormMenuTest, ActionsListKeysAndPointer) {
    const vault::Item bank = testing::full_login();
    open_with({bank});
    ASSERT_NE(open_item_form(*view_, context_, FormTarget{bank.id}), nullptr);

    ctrl_k();
    ASSERT_NE(popup(), nullptr);
    EXPECT_EQ(shown_rows(popup()->actions_list()),
              (std::vector<std::string>{"Add field", "Add hashtag", "Add website", "Change type >",
                                        "-", "Discard changes [esc]"}));
    EXPECT_EQ(highlighted(popup()->actions_list()), std::optional<std::size_t>(0));
    // Focus sits on the popup's handle and not on a row, so the arrow keys move the highlight
    // while the focus stays put.
    EXPECT_EQ(QApplication::focusWidget(), popup()->focus_handle());
    // The key again closes it; the pointer opens it with nothing highlighted.
    ctrl_k();
    EXPECT_EQ(popup(), nullptr);
    click("actions");
    ASSERT_NE(popup(), nullptr);
    EXPECT_EQ(highlighted(popup()->actions_list()), std::nullopt);

    // The list stays over the actions button when the window changes size.
    const auto over_actions = [&] {
        const QWidget* button = form_view()->findChild<QWidget*>(QStringLiteral("actions"));
        const QRect lists = popup()->focus_handle()->geometry();
        // Maps the point just past the button's right edge into the form. QRect::right() is left +
        // width - 1, hence the + 1: a list at x 700 with width 200 has right() 899 and lines up
        // with a button ending at 900. geometry() is relative to the handle's parent, so the
        // comparison relies on that parent sharing the form's origin.
        const QPoint top = button->mapTo(form_view(), QPoint(button->width(), 0));
        return lists.right() + 1 == top.x() && lists.bottom() < top.y();
    };
    EXPECT_TRUE(over_actions());
    view_->resize(900, 640);
    settle();
    EXPECT_TRUE(over_actions());
    // Tab stays in the popup.
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), popup()->focus_handle());
    // Up is the last row, down then wraps.
    press(Qt::Key_Up);
    // "Discard changes" is the sixth entry but row 4, since the separator before it is not
    // counted. With nothing highlighted, the first press of Up lands there.
    EXPECT_EQ(highlighted(popup()->actions_list()), std::optional<std::size_t>(4));
    press(Qt::Key_Down);
    EXPECT_EQ(highlighted(popup()->actions_list()), std::optional<std::size_t>(0));

    // Enter on "Change type" shows the kinds, the first highlighted.
    press(Qt::Key_Up);
    press(Qt::Key_Up);
    press(Qt::Key_Return);
    // The login's own kind is not offered, so each row is a real change.
    EXPECT_EQ(shown_rows(popup()->kinds_list()),
              (std::vector<std::string>{"Secure note", "Card", "Identity", "API key", "Wi-Fi"}));
    EXPECT_EQ(highlighted(popup()->kinds_list()), std::optional<std::size_t>(0));
    EXPECT_EQ(highlighted(popup()->actions_list()), std::optional<std::size_t>(3));
    // Escape goes back to the actions on "Change type", a second closes and focuses the first
    // field.
    press(Qt::Key_Escape);
    EXPECT_FALSE(popup()->kinds_list()->isVisible());
    EXPECT_EQ(highlighted(popup()->actions_list()), std::optional<std::size_t>(3));
    press(Qt::Key_Escape);
    EXPECT_EQ(popup(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(),
              form_view()->input_widget(InputKey::field(FieldId::Username)));
    // The second Escape went to the popup alone: the form is still the open view.
    EXPECT_EQ(kinds(), std::vector{ChildViewKind::ItemForm});

    // The pointer on "Change type" opens the kinds; resting 250 ms on another row returns.
    click("actions");
    hover(popup()->actions_list(), 3, true);
    EXPECT_TRUE(popup()->kinds_list()->isVisible());
    hover(popup()->actions_list(), 3, false);
    hover(popup()->actions_list(), 0, true);
    // The scheduler is moved by hand, so no real time passes. 200 ms is short of the 250 ms rest,
    // and the return is still pending here.
    scheduler_.advance(std::chrono::milliseconds(200));
    settle();
    EXPECT_TRUE(popup()->kinds_list()->isVisible());
    // Back on "Change type" in time: the kinds stay.
    hover(popup()->actions_list(), 0, false);
    hover(popup()->actions_list(), 3, true);
    // Together with the 200 ms before, this is well past the delay. The kinds can only still be
    // shown if going back to "Change type" cancelled the pending return.
    scheduler_.advance(std::chrono::milliseconds(300));
    settle();
    EXPECT_TRUE(popup()->kinds_list()->isVisible());
    hover(popup()->actions_list(), 3, false);
    hover(popup()->actions_list(), 0, true);
    // Exactly 250 ms is enough, counted afresh from the last entry on row 0. Time rested there
    // earlier does not add up.
    scheduler_.advance(std::chrono::milliseconds(250));
    settle();
    EXPECT_FALSE(popup()->kinds_list()->isVisible());
    EXPECT_EQ(highlighted(popup()->actions_list()), std::optional<std::size_t>(0));

    // A click on "Add hashtag" closes the popup and opens the hashtag input.
    click_row(popup()->actions_list(), 1);
    EXPECT_EQ(popup(), nullptr);
    EXPECT_TRUE(form().tag_input.has_value());
}

TEST_F(FormMenuTest, TheListsFollowTheForm) {
    const vault::Item note = vault::testing::note_item("Diary");
    const vault::Item bank = testing::full_login();
    const vault::Item other = testing::full_login("Other");
    open_with({note, bank, other});

    ASSERT_NE(open_item_form(*view_, context_, FormTarget{note.id}), nullptr);
    ctrl_k();
    ASSERT_NE(popup(), nullptr);
    // A note has no "Add website", which moves "Change type" to row 2 and "Discard changes" to row
    // 3. The clicks below use those numbers.
    EXPECT_EQ(shown_rows(popup()->actions_list()),
              (std::vector<std::string>{"Add field", "Add hashtag", "Change type >", "-",
                                        "Discard changes [esc]"}));
    // With the kinds shown a click on "Change type" keeps them, nothing highlighted.
    press(Qt::Key_Up);
    press(Qt::Key_Up);
    press(Qt::Key_Return);
    ASSERT_TRUE(popup()->kinds_list()->isVisible());
    // "Login" takes the first place that "Secure note" has in a login's list, as the form's
    // current kind is again left out.
    EXPECT_EQ(shown_rows(popup()->kinds_list()),
              (std::vector<std::string>{"Login", "Card", "Identity", "API key", "Wi-Fi"}));
    click_row(popup()->actions_list(), 2);
    EXPECT_TRUE(popup()->kinds_list()->isVisible());
    EXPECT_EQ(highlighted(popup()->kinds_list()), std::nullopt);
    EXPECT_EQ(form().kind, ContentKind::SecureNote);
    // Ctrl-k with the kinds shown opens the actions alone.
    ctrl_k();
    ASSERT_NE(popup(), nullptr);
    EXPECT_FALSE(popup()->kinds_list()->isVisible());
    // "Discard changes" on an untouched item closes the form.
    click_row(popup()->actions_list(), 3);
    EXPECT_EQ(form_view(), nullptr);

    // Several items: no "Change type".
    const std::vector<vault::ItemId> both{bank.id, other.id};
    ASSERT_NE(open_bulk_edit(*view_, context_, both), nullptr);
    ctrl_k();
    ASSERT_NE(popup(), nullptr);
    EXPECT_EQ(shown_rows(popup()->actions_list()),
              (std::vector<std::string>{"Add field", "Add hashtag", "Add website", "-",
                                        "Discard changes [esc]"}));
    // "Add website" adds a row and focuses it.
    const std::size_t sites = form().site_inputs.size();
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    EXPECT_EQ(popup(), nullptr);
    // An ASSERT and not an EXPECT, because the next check calls back(), which needs a row to
    // exist.
    ASSERT_EQ(form().site_inputs.size(), sites + 1);
    EXPECT_EQ(QApplication::focusWidget(),
              form_view()->input_widget(form().site_inputs.back().input.key));
}

TEST_F(FormMenuTest, ChangingKindAsksWhenValuesGo) {
    const vault::Item shop = passkey_login();
    open_with({shop});
    ASSERT_NE(open_item_form(*view_, context_, FormTarget{shop.id}), nullptr);
    // Opens the actions by key, goes from row 0 up to 4 and then 3, opens the kinds and accepts
    // the first, "Secure note". An ASSERT that fails in here leaves only the lambda, so each
    // caller checks for the confirmation itself.
    const auto to_note = [&] {
        ctrl_k();
        ASSERT_NE(popup(), nullptr);
        press(Qt::Key_Up);
        press(Qt::Key_Up);
        press(Qt::Key_Return);
        ASSERT_EQ(highlighted(popup()->kinds_list()), std::optional<std::size_t>(0));
        press(Qt::Key_Return);
    };

    to_note();
    EXPECT_EQ(popup(), nullptr);
    ASSERT_NE(confirmation(), nullptr);
    // The dropped values are one label with line breaks, so three texts are expected: title,
    // explanation and list.
    EXPECT_EQ(confirmation_texts(),
              (std::vector<std::string>{
                  "Change the item's type?",
                  "A Secure note has no place for these, so they go away when you save:",
                  "• Username\n• Password\n• Website\n• 2 passkeys"}));
    // The focus is on the handle and not on the accepting button, so an Enter still meant for the
    // menu cannot accept the loss of values.
    EXPECT_EQ(QApplication::focusWidget(), confirmation()->focus_handle());
    auto* accept = confirmation()->findChild<QAbstractButton*>(QStringLiteral("confirm-ask"));
    ASSERT_NE(accept, nullptr);
    EXPECT_EQ(accept->findChildren<design::IconView*>().size(), 0);
    // Enter does nothing; keeping editing keeps the login.
    press(Qt::Key_Return);
    EXPECT_NE(confirmation(), nullptr);
    click_confirmation("keep-editing");
    EXPECT_EQ(confirmation(), nullptr);
    EXPECT_EQ(form().kind, ContentKind::Login);
    // Asking changes nothing in the form: the passkeys leave it only once the change is accepted.
    EXPECT_EQ(form().passkeys.size(), 2u);

    to_note();
    click_confirmation("confirm-ask");
    EXPECT_EQ(confirmation(), nullptr);
    EXPECT_EQ(form().kind, ContentKind::SecureNote);
    EXPECT_TRUE(form().passkeys.empty());
    EXPECT_EQ(form_view()->input_widget(InputKey::field(FieldId::Username)), nullptr);
    // The title belongs to every kind and is carried over, while the inputs of the login are gone.
    EXPECT_EQ(form().title_input.text.view(), "Shop");
    // The form still edits the same item, so the change of kind has not turned it into a new one.
    EXPECT_EQ(form().editing, std::optional(shop.id));
    // The stored item is a login: leaving asks.
    press(Qt::Key_Escape);
    ASSERT_NE(confirmation(), nullptr);
    EXPECT_EQ(confirmation_texts().front(), "Discard changes?");
    // Nothing was written by the change.
    with_store([&](vault::VaultStore& store) {
        auto read = vault::read_item(store, shop.id);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->content.kind(), ContentKind::Login);
    });
}

// Both confirmations of the form fit the window, in both languages: the change of kind that
// drops values and the discard of changes.
TEST_F(FormMenuTest, TheConfirmationsFitTheWindow) {
    const vault::Item shop = passkey_login();
    open_with({shop});
    for (const char* language : {"en", "pt-BR"}) {
        i18n::apply_ui_language(language);
        settle();
        // Each round opens the form anew. The round before ended in a discard, so the stored item
        // is still a login and drops the same values again.
        ASSERT_NE(open_item_form(*view_, context_, FormTarget{shop.id}), nullptr);
        ctrl_k();
        ASSERT_NE(popup(), nullptr);
        press(Qt::Key_Up);
        press(Qt::Key_Up);
        press(Qt::Key_Return);
        press(Qt::Key_Return);
        ASSERT_NE(confirmation(), nullptr);
        layout_testing::expect_layout_fits(*view_, std::string(language) + ", change of kind");
        // Accepting the change leaves the form with unsaved changes, which is what makes the
        // following Escape ask about discarding.
        click_confirmation("confirm-ask");
        press(Qt::Key_Escape);
        ASSERT_NE(confirmation(), nullptr);
        layout_testing::expect_layout_fits(*view_, std::string(language) + ", discard");
        click_confirmation("confirm-ask");
        ASSERT_EQ(confirmation(), nullptr);
    }
    // The language outlives the test within the process, and other tests compare English texts.
    i18n::apply_ui_language("en");
}

TEST_F(FormMenuTest, AChangeThatDropsNothingHappensAtOnce) {
    vault::Item titled = vault::testing::login_item("Plain", "", 0);
    // Password and websites are already empty, so clearing the user name leaves nothing that a
    // card has no place for.
    titled.content.login()->username = vault::SecretString("");
    open_with({titled});
    ASSERT_NE(open_item_form(*view_, context_, FormTarget{titled.id}), nullptr);
    // Guards the setup: with any label here the form would ask first, and the checks below would
    // fail for the wrong reason.
    ASSERT_TRUE(form().dropped_labels(ContentKind::CreditCard).empty());
    ctrl_k();
    press(Qt::Key_Up);
    press(Qt::Key_Up);
    press(Qt::Key_Return);
    // Card is the second kind of a login.
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    EXPECT_EQ(confirmation(), nullptr);
    EXPECT_EQ(popup(), nullptr);
    EXPECT_EQ(form().kind, ContentKind::CreditCard);
    EXPECT_NE(form_view()->input_widget(InputKey::field(FieldId::CardNumber)), nullptr);
    // The new kind alone counts as a change, even though no value was lost.
    EXPECT_TRUE(form().has_unsaved_changes());
}

TEST_F(FormMenuTest, SaveInListChoosesTheSpace) {
    open_with({});
    ASSERT_NE(open_item_form(*view_, context_, FormTarget{ContentKind::Login}), nullptr);
    vault::IdBytes team{};
    team.fill(3);
    vault::IdBytes club{};
    club.fill(4);
    // The markup in the name must appear as typed, in the button and in the list. The spaces are
    // set directly on the form, so a render is needed before the view shows them.
    form().spaces = {SpaceChoice{team, "Team"}, SpaceChoice{club, "Club <b>night</b>"}};
    form_view()->render();
    auto* control = form_view()->findChild<SaveInButton*>(QStringLiteral("save-in"));
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(control->isVisible());
    EXPECT_EQ(control->text().toStdString(), "Personal");
    EXPECT_EQ(control->toolTip().toStdString(), "Save in");

    // A new item has no actions list.
    ctrl_k();
    EXPECT_EQ(popup(), nullptr);

    click("save-in");
    ASSERT_NE(popup(), nullptr);
    EXPECT_TRUE(control->selected());
    EXPECT_EQ(shown_rows(popup()->spaces_list()),
              (std::vector<std::string>{"# Save in", "Personal *", "Team", "Club <b>night</b>"}));
    EXPECT_EQ(highlighted(popup()->spaces_list()), std::nullopt);
    // The control again closes the list.
    click("save-in");
    EXPECT_EQ(popup(), nullptr);
    EXPECT_FALSE(control->selected());

    click("save-in");
    // The heading takes no row number: row 0 is "Personal" and row n is spaces[n - 1], so row 2 is
    // the club.
    click_row(popup()->spaces_list(), 2);
    EXPECT_EQ(popup(), nullptr);
    EXPECT_EQ(form().save_in, std::optional(club));
    EXPECT_EQ(control->text().toStdString(), "Club <b>night</b>");
    click("save-in");
    EXPECT_EQ(shown_rows(popup()->spaces_list()),
              (std::vector<std::string>{"# Save in", "Personal", "Team", "Club <b>night</b> *"}));
    // From the keyboard the list starts on the current choice; "Personal" returns home.
    press(Qt::Key_Escape);
    EXPECT_EQ(popup(), nullptr);
    // Opened through the form's hook to get the keyboard's behaviour, as a click on the control
    // highlights nothing. The hook changes the form alone, and render() brings the popup up.
    ASSERT_TRUE(form().hooks.open_menu(form(), 2, true));
    form_view()->render();
    EXPECT_EQ(highlighted(popup()->spaces_list()), std::optional<std::size_t>(2));
    press(Qt::Key_Down);
    // Row 2 is the last of three, so Down wraps to "Personal".
    EXPECT_EQ(highlighted(popup()->spaces_list()), std::optional<std::size_t>(0));
    press(Qt::Key_Return);
    EXPECT_EQ(form().save_in, std::nullopt);
    EXPECT_EQ(control->text().toStdString(), "Personal");

    // A choice no longer offered shows "Personal", starts there and marks nothing.
    vault::IdBytes gone{};
    gone.fill(5);
    // This id matches none of the offered spaces. The form keeps it, and only the display falls
    // back to "Personal", which is why the list below has no mark.
    form().save_in = gone;
    form_view()->render();
    EXPECT_EQ(control->text().toStdString(), "Personal");
    ASSERT_TRUE(form().hooks.open_menu(form(), 2, true));
    form_view()->render();
    EXPECT_EQ(shown_rows(popup()->spaces_list()),
              (std::vector<std::string>{"# Save in", "Personal", "Team", "Club <b>night</b>"}));
    EXPECT_EQ(highlighted(popup()->spaces_list()), std::optional<std::size_t>(0));
    // A press beside the list closes it.
    QTest::mouseClick(popup(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    settle();
    EXPECT_EQ(popup(), nullptr);
}

TEST_F(FormMenuTest, ASavedChoiceOfSpaceIsTheItemsDestination) {
    open_with({});
    ASSERT_NE(open_item_form(*view_, context_, FormTarget{ContentKind::SecureNote}), nullptr);
    vault::IdBytes team{};
    team.fill(3);
    vault::IdBytes club{};
    club.fill(4);
    form().spaces = {SpaceChoice{team, "Team"}, SpaceChoice{club, "Club"}};
    form_view()->render();
    click("save-in");
    click_row(popup()->spaces_list(), 2);
    QWidget* notes = form_view()->input_widget(InputKey::field(FieldId::Notes));
    // The window has to be active before the focus is set, or the typed keys and the save shortcut
    // may not reach the form.
    activate();
    notes->setFocus();
    QTest::keyClicks(notes, "words");
    activate();
    press(Qt::Key_Return, Qt::ControlModifier);
    // A successful save closes the form, so a form still open here means that the save did not go
    // through.
    EXPECT_EQ(form_view(), nullptr);
    with_store([&](vault::VaultStore& store) {
        auto listed = vault::list_items(store, vault::ItemFilter::Live);
        ASSERT_TRUE(listed.has_value());
        // Must hold before the first element is read below, and it also shows that saving made one
        // item and no more.
        ASSERT_EQ(listed->size(), 1u);
        const auto destination = vault::item_destination(store, (*listed)[0]->id);
        ASSERT_TRUE(destination.has_value());
        // Compared with the club and not the team, so a row number off by one would show up here.
        EXPECT_EQ(*destination, std::optional(club));
    });
}

}  // namespace
}  // namespace vorlamen::command::form
