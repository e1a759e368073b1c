/*
 * Drives the item form through its real widgets: a test fills the vault with open_with, opens a
 * form for a new, stored or bulk-edited item, sends key presses and clicks, then compares widgets
 * found by object name with the state in view->form(). Where a test writes to that state directly
 * it calls render() afterwards, because the widgets take up such changes there. Checks on geometry
 * first force the layout or call settle(), so that positions and widths are final. The interface
 * language is set outside the view, so the tests that change it end by putting English back.
 * Widget pointers are often kept across an action on purpose: comparing them later shows whether
 * an input was reused or rebuilt.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QFontMetricsF>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/i18n/translate.h"
#include "base/i18n/ui_language.h"
#include "command/form/chips/chips.h"
#include "command/form/form_frame_view.h"
#include "command/form/form_rows_view.h"
#include "command/form/model/field_labels.h"
#include "command/form/model/form_fields.h"
#include "command/form/model/form_suggestions.h"
#include "command/form/tag_popover.h"
#include "design/element_id.h"
#include "design/icon_pixmap.h"
#include "design/palette.h"
#include "tests/command/form/form_test_items.h"
#include "tests/command/form/form_view_fixture.h"
#include "tests/layout/layout_expect.h"
#include "vault/base/unicode.h"

namespace vorlamen::command::form {
namespace {

using testing::FormViewTest;
using vault::ContentKind;
using vault::FieldId;

// Compares the complete row list of each kind except the login, whose rows depend on the stored
// item and are checked by order and count instead.
TEST_F(FormViewTest, EachKindShowsItsRowsInOrder) {
    const vault::Item stored = testing::full_login();
    open_with({stored});
    struct Row {
        const char* name;
        ContentKind kind;
        std::vector<std::string> rows;
    };
    // The number in a "row:" name is the underlying value of the field's FieldId, so renumbering
    // that enum breaks this table. The order is the order on screen and not the numeric one: a
    // person shows row 16 before row 15.
    const Row table[] = {
        {"card",
         ContentKind::CreditCard,
         {"row:4", "row:5", "row:6", "row:7", "row:8", "row:9", "row-note", "closing-line"}},
        {"API key",
         ContentKind::ApiKey,
         {"row:26", "row:27", "row:28", "row:29", "row-note", "closing-line"}},
        {"account", ContentKind::Account, {"row-note", "closing-line"}},
        {"person",
         ContentKind::Identity,
         {"row-entity", "row-name", "row:13", "row:14", "row:16", "row:15", "row:17", "row:18",
          "row:19", "row:20", "row:21", "row:22", "row-note", "closing-line"}},
        {"note", ContentKind::SecureNote, {"row-note", "closing-line"}},
        {"Wi-Fi",
         ContentKind::Wifi,
         {"row:30", "row:1", "row-wifi-security", "row-note", "closing-line"}},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        ItemFormView* view = open_new(row.kind);
        EXPECT_EQ(rows(view), row.rows);
        const int note_height = find(view, QStringLiteral("row-note"))
                                    ->findChild<FieldBox*>(QStringLiteral("field-box"))
                                    ->height();
        // These are lower bounds, so a taller box passes too; a secure note must give its text at
        // least 288 pixels where the other kinds in the table need 68.
        EXPECT_GE(note_height, row.kind == ContentKind::SecureNote ? 288 : 68);
    }
    // A login with its websites and custom fields, then a note with custom fields after it.
    ItemFormView* login = open_stored(stored);
    std::vector<std::string> shown = rows(login);
    // Stops the test before the iterator arithmetic below, which would run past the end of a list
    // with fewer than three rows.
    ASSERT_GE(shown.size(), 4u);
    EXPECT_EQ(std::vector(shown.begin(), shown.begin() + 3),
              (std::vector<std::string>{"row:0", "row:1", "row:2"}));
    // Gives the position of a row in the list. A name that is not there gives shown.size(), one
    // past the last real index.
    const auto at = [&](const std::string& name) {
        return std::ranges::find(shown, name) - shown.begin();
    };
    EXPECT_LT(at("row:2"), at("row-passkey:0"));
    // Website and custom field rows are counted by prefix because their suffix is an id handed out
    // by the form, not a position the test could spell out. The counts, 3 and 5, follow from what
    // full_login() holds.
    EXPECT_EQ(std::ranges::count_if(
                  shown, [](const std::string& n) { return n.starts_with("row-site:"); }),
              3);
    EXPECT_LT(at("row-sign-in:0"), at("row-note"));
    // Nothing may come between the note and the closing line, even when custom fields follow.
    EXPECT_EQ(at("row-note") + 1, at("closing-line"));
    EXPECT_EQ(std::ranges::count_if(
                  shown, [](const std::string& n) { return n.starts_with("row-field:"); }),
              5);
}

// The form of each kind fits its window in both languages, a card's brand inside its number box.
TEST_F(FormViewTest, TheFormOfEachKindFits) {
    // An empty vault is enough, since the forms measured here are all for new items.
    open_with({});
    const std::pair<const char*, ContentKind> kinds[] = {
        {"login", ContentKind::Login},     {"card", ContentKind::CreditCard},
        {"API key", ContentKind::ApiKey},  {"account", ContentKind::Account},
        {"person", ContentKind::Identity}, {"note", ContentKind::SecureNote},
        {"Wi-Fi", ContentKind::Wifi},
    };
    for (const char* language : {"en", "pt-BR"}) {
        i18n::apply_ui_language(language);
        for (const auto& [name, kind] : kinds) {
            ItemFormView* view = open_new(kind);
            if (kind == ContentKind::CreditCard) {
                // The brand appears once a number is typed, and it takes room inside the number
                // box. Without this input the card would be measured in its roomier state.
                QTest::keyClicks(view->input_widget(InputKey::field(FieldId::CardNumber)),
                                 "4111111111111111");
                // Lets the brand reach the layout before the fit is measured.
                settle();
            }
            layout_testing::expect_layout_fits(*view_, std::string(language) + ", " + name);
        }
    }
    i18n::apply_ui_language("en");
}

// Covers the two switches that change which rows a form shows: person or company, and the security
// of a Wi-Fi network. Hidden rows must keep their input widgets, because a rebuilt input would
// lose its typed text, cursor and focus.
TEST_F(FormViewTest, SwitchesKeepTypedValuesInTheSameWidgets) {
    open_with({});
    ItemFormView* view = open_new(ContentKind::Identity);
    // The company input already exists while the form is set to a person, so it can be filled
    // before the switch. The pointer is kept to compare after switching back.
    QWidget* company_input = view->input_widget(InputKey::field(FieldId::Company));
    ASSERT_NE(company_input, nullptr);
    QTest::keyClicks(company_input, "Acme");
    click(find(view, QStringLiteral("company")));
    EXPECT_TRUE(view->form().company);
    const std::vector<std::string> company = rows(view);
    // Only the first six rows are compared. Row 16, the tax id, is in both layouts but moves up
    // between rows 24 and 25 for a company.
    EXPECT_EQ(std::vector(company.begin(), company.begin() + 6),
              (std::vector<std::string>{"row-entity", "row:23", "row:24", "row:16", "row:25",
                                        "row-name"}));
    // The same row is captioned anew by the switch: the expected text is what field_label returns
    // with its second argument true.
    EXPECT_EQ(label_text(view, QStringLiteral("row:16-caption")),
              QString::fromStdString(field_label(FieldId::TaxId, true)));
    EXPECT_EQ(label_text(view, QStringLiteral("row-name-caption")), QStringLiteral("Contact"));
    EXPECT_TRUE(find<chips::ChoiceChip>(view, QStringLiteral("company"))->selected());
    click(find(view, QStringLiteral("person")));
    // The same pointer and the same text together show that the input survived two switches,
    // rather than being made again and refilled.
    EXPECT_EQ(view->input_widget(InputKey::field(FieldId::Company)), company_input);
    EXPECT_EQ(qobject_cast<QLineEdit*>(company_input)->text(), QStringLiteral("Acme"));
    EXPECT_TRUE(company_input->isVisibleTo(view));

    ItemFormView* wifi = open_new(ContentKind::Wifi);
    QWidget* password = wifi->input_widget(InputKey::field(FieldId::Password));
    QTest::keyClicks(password, "s3cret");
    click(find(wifi, QStringLiteral("wifi-open")));
    // An open network has no password, so row 1 leaves the list, while its input must live on for
    // the next click.
    EXPECT_EQ(rows(wifi), (std::vector<std::string>{"row:30", "row-wifi-security", "row-note",
                                                    "closing-line"}));
    click(find(wifi, QStringLiteral("wifi-wpa2")));
    EXPECT_EQ(wifi->input_widget(InputKey::field(FieldId::Password)), password);
    EXPECT_EQ(qobject_cast<QLineEdit*>(password)->text(), QStringLiteral("s3cret"));
    // A second click on the chosen chip clears the choice instead of keeping it, which leaves none
    // of the four chips selected.
    click(find(wifi, QStringLiteral("wifi-wpa2")));
    for (const char* chip : {"wifi-wpa2", "wifi-wpa3", "wifi-wep", "wifi-open"}) {
        EXPECT_FALSE(find<chips::ChoiceChip>(wifi, QString::fromLatin1(chip))->selected());
    }
    const std::vector<std::string> cleared = rows(wifi);
    // With no security chosen the password row stays: it is the explicit choice of an open network
    // that hides it.
    EXPECT_NE(std::ranges::find(cleared, "row:1"), cleared.end());
}

TEST_F(FormViewTest, WifiLabelsInPortuguese) {
    open_with({});
    // The locale is set before the form is opened, so the chips are built with Portuguese texts. A
    // switch under an already open form is covered by FollowsALanguageSwitch.
    i18n::set_current_locale("pt-BR");
    ItemFormView* wifi = open_new(ContentKind::Wifi);
    EXPECT_EQ(find<chips::ChoiceChip>(wifi, QStringLiteral("wifi-open"))->text(),
              QStringLiteral("Sem senha"));
    EXPECT_EQ(find<chips::ChoiceChip>(wifi, QStringLiteral("wifi-wpa2"))->text(),
              QStringLiteral("WPA2"));
    i18n::set_current_locale("en");
}

// Follows a generated password from Ctrl+G to the first edit. The line with its length and
// strength exists as long as form().generated holds a value.
TEST_F(FormViewTest, PasswordExtras) {
    open_with({});
    ItemFormView* view = open_new(ContentKind::Login);
    // A null result means the control is not in the widget tree at all, unlike the generate
    // control below, which stays in the tree and is merely hidden.
    EXPECT_EQ(find(view, QStringLiteral("generator-options")), nullptr);
    QWidget* password = view->input_widget(InputKey::field(FieldId::Password));
    // Ctrl+G is pressed with the focus in the password, and the visibility check on the generate
    // control further down relies on that focus too.
    password->setFocus();
    settle();
    press(Qt::Key_G, Qt::ControlModifier);
    ASSERT_TRUE(view->form().generated.has_value());
    EXPECT_EQ(label_text(view, QStringLiteral("password-length")),
              QStringLiteral("New 20-character password."));
    EXPECT_FALSE(label_text(view, QStringLiteral("password-strength")).isEmpty());
    EXPECT_NE(find(view, QStringLiteral("generated-password")), nullptr);
    // The password has the focus and a text: the generate control steps aside.
    EXPECT_FALSE(find(view, QStringLiteral("generate"))->isVisibleTo(view));
    click(find(view, QStringLiteral("generator-options")));
    EXPECT_NE(find(view, QStringLiteral("generator-panel")), nullptr);
    click(find(view, QStringLiteral("generator-options")));
    EXPECT_EQ(find(view, QStringLiteral("generator-panel")), nullptr);
    // Closing the panel must leave the focus on the button that closed it. The password has
    // therefore lost the focus, which is why the generate control shows again on the next check.
    EXPECT_EQ(QApplication::focusWidget(), find(view, QStringLiteral("generator-options")));
    EXPECT_TRUE(find(view, QStringLiteral("generate"))->isVisibleTo(view));
    // An edit of the password drops the line.
    QTest::keyClick(password, Qt::Key_Backspace);
    settle();
    EXPECT_FALSE(view->form().generated.has_value());
    EXPECT_EQ(find(view, QStringLiteral("generator-options")), nullptr);
}

TEST_F(FormViewTest, FieldExtrasAndWidths) {
    open_with({});
    ItemFormView* card = open_new(ContentKind::CreditCard);
    // The leading 4 is what marks the number as a Visa card.
    QTest::keyClicks(card->input_widget(InputKey::field(FieldId::CardNumber)), "4111111111111111");
    settle();
    EXPECT_EQ(label_text(card, QStringLiteral("card-brand-name")), QStringLiteral("Visa"));
    // The expiry box has a fixed width of 160 pixels instead of filling the row.
    EXPECT_EQ(find(card, QStringLiteral("row:7"))->findChild<FieldBox*>()->width(), 160);
    // The error is planted in the form's state, so no attempt to save is needed. It must show in
    // two places after render(): a problem line under row 7 and the error colour on its caption.
    card->form().invalid[FieldId::Expiry] = 1;
    card->render();
    QWidget* problem = find(card, QStringLiteral("field-problem:7"));
    ASSERT_NE(problem, nullptr);
    EXPECT_EQ(problem->findChild<QLabel*>()->text(),
              QStringLiteral("Use the month and year, like 08/2030."));
    auto* caption = find<QLabel>(card, QStringLiteral("row:7-caption"));
    EXPECT_EQ(caption->palette().color(QPalette::WindowText),
              design::palette::palette(context_.globals()).error);
    card->form().changed_elsewhere = true;
    card->render();
    // The notice about a change made elsewhere goes above all other rows, so it is checked as the
    // first entry and not merely as present.
    EXPECT_EQ(rows(card).front(), "changed-elsewhere");

    ItemFormView* person = open_new(ContentKind::Identity);
    EXPECT_EQ(find(person, QStringLiteral("row:17"))->findChild<FieldBox*>()->width(), 440);
    // The region decides the whole country control: BR must give the code +55 and a flag that has
    // a picture.
    person->form().phone_region = "BR";
    person->render();
    EXPECT_TRUE(find(person, QStringLiteral("phone-country"))->isVisibleTo(person));
    EXPECT_EQ(label_text(person, QStringLiteral("phone-country-code")), QStringLiteral("+55"));
    EXPECT_FALSE(find<QLabel>(person, QStringLiteral("phone-country-flag"))->pixmap().isNull());
    int toggles = 0;
    // The view only reports the click through this hook; opening a picker is up to whoever sets
    // it. The hook is set after render(), so it has to be read at the time of the click.
    person->form().hooks.toggle_country_picker = [&](ItemForm&) { ++toggles; };
    click(find(person, QStringLiteral("phone-country")));
    EXPECT_EQ(toggles, 1);
    // QQ is not the code of a country. The control is then hidden but stays in the tree, so find()
    // still returns it.
    person->form().phone_region = "QQ";
    person->render();
    EXPECT_FALSE(find(person, QStringLiteral("phone-country"))->isVisibleTo(person));
}

// The visible bar is a child of the form view and mirrors the hidden bar of the scroll area. Range
// and value must agree, and the value must travel in both directions.
TEST_F(FormViewTest, TheWindowsBarScrollsTheRows) {
    vault::Item login = testing::full_login();
    open_with({login});
    ItemFormView* view = open_stored(login);
    // Forces the layout now, so that the scroll range reflects the full height of the rows.
    view->rows_view()->layout()->activate();
    settle();
    auto* bar = find<QScrollBar>(view, QStringLiteral("form-scrollbar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->parentWidget(), view);
    QScrollBar* own = view->rows_scroll()->verticalScrollBar();
    EXPECT_FALSE(own->isVisible());
    // The item must be taller than the window. With a maximum of 0 there would be nothing to
    // scroll and the value checks below would prove nothing.
    ASSERT_GT(own->maximum(), 0);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->maximum(), own->maximum());
    // Over the rows, between the header and the footer.
    const QRect rows = view->rows_scroll()->geometry();
    EXPECT_GE(bar->y(), rows.top());
    EXPECT_LE(bar->geometry().bottom(), rows.bottom());
    EXPECT_EQ(bar->geometry().right(), rows.right());
    // First the scroll area moves and the visible bar must follow, then the other way round. A
    // link in one direction would pass only one of the two checks.
    own->setValue(own->maximum());
    EXPECT_EQ(bar->value(), own->maximum());
    bar->setValue(0);
    EXPECT_EQ(own->value(), 0);
}

TEST_F(FormViewTest, WebsitesAddAndRemove) {
    vault::Item login = testing::full_login();
    open_with({login});
    ItemFormView* view = open_stored(login);
    // A reference to the form's live list, so the sizes and ids read after each click are the
    // current ones.
    const std::vector<SiteInput>& sites = view->form().site_inputs;
    ASSERT_EQ(sites.size(), 3u);
    EXPECT_NE(find(view, QStringLiteral("add-site")), nullptr);
    // The first website has no remove button, while the later one removed below does.
    EXPECT_EQ(find(view, design::element_id("remove-site", sites[0].id)), nullptr);
    // The ids are copied before the click because the entries move up when the middle one goes.
    // Afterwards the third id must sit at index 1: an id belongs to its input, not to a position.
    const std::uint32_t first = sites[0].id;
    const std::uint32_t third = sites[2].id;
    click(find(view, design::element_id("remove-site", sites[1].id)));
    ASSERT_EQ(sites.size(), 2u);
    EXPECT_EQ(sites[0].id, first);
    EXPECT_EQ(sites[1].id, third);
    click(find(view, QStringLiteral("add-site")));
    ASSERT_EQ(sites.size(), 3u);
    QWidget* added = view->input_widget(InputKey::website(sites[2].id));
    // The new website goes to the end of the list and takes the focus, so the user can type at
    // once.
    EXPECT_EQ(QApplication::focusWidget(), added);
    EXPECT_FALSE(qobject_cast<QLineEdit*>(added)->placeholderText().isEmpty());
}

// Every website input starts at the user name's left edge, in both languages.
TEST_F(FormViewTest, WebsiteInputsLineUpWithTheOtherInputs) {
    vault::Item login = testing::full_login();
    open_with({login});
    const auto left = [](ItemFormView* view, InputKey key) {
        QWidget* input = view->input_widget(key);
        // Positions are measured in the view's coordinates, since the inputs sit in different
        // parents. A missing input gives -1, which the check on the user name rejects and which
        // can never equal its position.
        return input != nullptr ? input->mapTo(view, QPoint(0, 0)).x() : -1;
    };
    for (const char* locale : {"en", "pt-BR"}) {
        i18n::set_current_locale(locale);
        for (const bool stored : {false, true}) {
            SCOPED_TRACE(std::string(locale) + (stored ? " stored" : " new"));
            // A new and a stored login are both measured, because the stored one has several
            // website rows, with remove buttons, and the new one starts bare.
            ItemFormView* view = stored ? open_stored(login) : open_new(ContentKind::Login);
            view->rows_view()->layout()->activate();
            const int user = left(view, InputKey::field(FieldId::Username));
            ASSERT_GT(user, 0);
            EXPECT_EQ(left(view, InputKey::field(FieldId::Password)), user);
            // Without this check the loop below could pass by running zero times. It also demands
            // that a new login starts with at least one website input.
            ASSERT_FALSE(view->form().site_inputs.empty());
            for (const SiteInput& site : view->form().site_inputs) {
                EXPECT_EQ(left(view, InputKey::website(site.id)), user);
            }
        }
    }
    i18n::set_current_locale("en");
}

// A row of choice chips starts its first chip where the rows beside it start their boxes.
TEST_F(FormViewTest, ChoiceChipsLineUpWithTheInputs) {
    open_with({});
    struct Case {
        ContentKind kind;
        const char* first_chip;
        FieldId beside;
    };
    // Each case names a kind, the first chip of its row and a plain input in the same form to
    // compare with.
    for (const Case& c : {Case{ContentKind::Identity, "person", FieldId::FirstName},
                          Case{ContentKind::Wifi, "wifi-wpa2", FieldId::Ssid}}) {
        for (const char* locale : {"en", "pt-BR"}) {
            i18n::set_current_locale(locale);
            SCOPED_TRACE(std::string(locale) + " " + c.first_chip);
            ItemFormView* view = open_new(c.kind);
            // Applies the pending layout at once; before that the positions are not yet
            // meaningful.
            view->rows_view()->layout()->activate();
            QWidget* input = view->input_widget(InputKey::field(c.beside));
            QWidget* chip = find(view, QString::fromLatin1(c.first_chip));
            ASSERT_NE(input, nullptr);
            ASSERT_NE(chip, nullptr);
            // The input sits inside its box's padding; the chip lines up with the box.
            QWidget* box = input->parentWidget();
            EXPECT_EQ(chip->mapTo(view, QPoint(0, 0)).x(), box->mapTo(view, QPoint(0, 0)).x());
        }
    }
    i18n::set_current_locale("en");
}

TEST_F(FormViewTest, HashtagsFromTheList) {
    open_with({});
    ItemFormView* view = open_new(ContentKind::Login);
    // The two lists run in parallel: entry i of vault_tags_lower is the lower-case form of entry i
    // of vault_tags. Keep them the same length and order.
    auto lists = std::make_shared<FormSuggestions>();
    for (const char* tag : {"bank", "network", "sword", "two", "Work", "wow"}) {
        lists->vault_tags.emplace_back(tag);
        lists->vault_tags_lower.push_back(vault::to_lower_case(tag));
    }
    view->form().suggestions = lists;
    click(find(view, QStringLiteral("add-tag")));
    QWidget* input = view->input_widget(InputKey::tag());
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), input);
    EXPECT_TRUE(view->tag_popover()->isVisible());
    // With nothing typed there is no tag to create, so the popover offers existing tags alone.
    EXPECT_EQ(find(view, QStringLiteral("create-tag")), nullptr);
    EXPECT_NE(find(view, QStringLiteral("suggest-bank")), nullptr);
    // The search ignores case and matches anywhere in a tag: "Wo" is found in network, sword, two
    // and Work.
    QTest::keyClicks(input, "Wo");
    settle();
    for (const char* name : {"suggest-network", "suggest-sword", "suggest-two", "suggest-Work",
                             "tag-separator", "create-tag"}) {
        EXPECT_NE(find(view, QString::fromLatin1(name)), nullptr) << name;
    }
    // "wow" matches as well but comes fifth, and the list stops at four suggestions.
    EXPECT_EQ(find(view, QStringLiteral("suggest-wow")), nullptr);
    // The choices are numbered 0 to 3 for the four suggestions and 4 for the create entry. Up from
    // 0 wraps to 4, and Down from 4 wraps back to 0.
    press(Qt::Key_Up);
    EXPECT_EQ(view->form().tag_choice, 4u);
    press(Qt::Key_Down);
    EXPECT_EQ(view->form().tag_choice, 0u);
    click(find(view, QStringLiteral("suggest-sword")));
    // Picking a tag closes the input and the popover and hands the focus to the form view itself,
    // so that the form still receives keys.
    EXPECT_FALSE(view->form().tag_input.has_value());
    EXPECT_FALSE(view->tag_popover()->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), view);
    ASSERT_EQ(view->form().tags.size(), 1u);
    EXPECT_EQ(view->form().tags[0].view(), "sword");
    EXPECT_NE(find(view, QStringLiteral("remove-tag-sword")), nullptr);
    click(find(view, QStringLiteral("remove-tag-sword")));
    EXPECT_TRUE(view->form().tags.empty());
    // Escape closes an open hashtag input before anything else.
    click(find(view, QStringLiteral("add-tag")));
    press(Qt::Key_Escape);
    EXPECT_FALSE(view->form().tag_input.has_value());
    // The same view is still shown, so that Escape was used up by the hashtag input and did not
    // close the form.
    EXPECT_EQ(form_view(), view);
    // Opened again, the input is a new widget (the closed one was deleted): the pill lays it out,
    // and a press on the pill's edge focuses it.
    click(find(view, QStringLiteral("add-tag")));
    QWidget* again = view->input_widget(InputKey::tag());
    QWidget* pill = view->rows_view()->tag_pill();
    ASSERT_NE(again, nullptr);
    ASSERT_NE(pill, nullptr);
    pill->layout()->activate();
    EXPECT_GT(again->x(), 0) << "placed by the pill's row";
    QTest::mouseClick(pill, Qt::LeftButton, {}, QPoint(3, pill->height() / 2));
    settle();
    EXPECT_EQ(QApplication::focusWidget(), again);
    EXPECT_TRUE(view->form().tag_input.has_value());
}

// Removing a passkey takes two steps, and both the keep button and Escape must withdraw the
// question without removing anything. A sign-in goes at the first click.
TEST_F(FormViewTest, PasskeysAskBeforeGoing) {
    vault::Item login = testing::full_login();
    open_with({login});
    ItemFormView* view = open_stored(login);
    click(find(view, QStringLiteral("remove-passkey:0")));
    // passkey_question holds the index of the passkey being asked about and is empty when no
    // question is open, so 0 here means the first passkey, not "none".
    EXPECT_EQ(view->form().passkey_question, 0u);
    EXPECT_TRUE(find(view, QStringLiteral("passkey-question:0"))->isVisibleTo(view));
    EXPECT_EQ(QApplication::focusWidget(), find(view, QStringLiteral("confirm-remove-passkey:0")));
    click(find(view, QStringLiteral("keep-passkey:0")));
    EXPECT_EQ(view->form().passkeys.size(), 2u);
    EXPECT_FALSE(view->form().passkey_question.has_value());
    click(find(view, QStringLiteral("remove-passkey:0")));
    press(Qt::Key_Escape);
    EXPECT_FALSE(view->form().passkey_question.has_value());
    click(find(view, QStringLiteral("remove-passkey:0")));
    click(find(view, QStringLiteral("confirm-remove-passkey:0")));
    EXPECT_EQ(view->form().passkeys.size(), 1u);
    // One passkey is left, yet no row is named with 0: the remaining row keeps its own id instead
    // of moving up to the free one.
    EXPECT_EQ(find(view, QStringLiteral("row-passkey:0")), nullptr);
    click(find(view, QStringLiteral("remove-sign-in:0")));
    EXPECT_TRUE(view->form().sign_ins.empty());
    EXPECT_EQ(find(view, QStringLiteral("row-sign-in:0")), nullptr);
}

TEST_F(FormViewTest, PasskeyAndSignInLabelsAreCutAtTheRowsWidth) {
    vault::Item login = testing::full_login();
    // At 300 characters the name cannot fit the row, whatever font the test runs with.
    const std::string long_name(300, 'w');
    login.content.login()->passkeys[0].user_name = vault::SecretString(long_name);
    // The tag at the front shows whether the label treats its text as markup. It must appear
    // literally, as part of the name.
    login.content.login()->sign_ins[0].account = vault::SecretString("<b>" + long_name);
    open_with({login});
    ItemFormView* view = open_stored(login);
    // The cut depends on the width the label is given, so the layout has to be done before the
    // texts are read.
    view->rows_view()->layout()->activate();
    settle();
    struct Case {
        const char* label;
        std::string full;
    };
    const Case cases[] = {
        {"passkey-label:0", long_name},
        {"passkey-label:1", "login.bank.example"},
        {"sign-in-provider:0", "GitHub"},
        {"sign-in-account:0", "<b>" + long_name},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto* label = find<QLabel>(view, QString::fromLatin1(c.label));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        const QString full = QString::fromStdString(c.full);
        const QString shown = label->text();
        // Tells the two sorts of case apart: names under 100 characters must be shown whole, the
        // ones of 300 and 303 must be cut.
        if (c.full.size() < 100) {
            EXPECT_EQ(shown, full);
            continue;
        }
        ASSERT_TRUE(shown.endsWith(QStringLiteral("…"))) << shown.toStdString();
        // The ellipsis is a single character, so chopping one leaves the part of the name that is
        // shown, which must be an unbroken start of the full text.
        EXPECT_TRUE(full.startsWith(shown.chopped(1)));
        // Measured with the label's own font and with the ellipsis included, so the sign itself is
        // not clipped.
        EXPECT_LE(QFontMetricsF(label->font()).horizontalAdvance(shown), label->width());
        EXPECT_GT(label->width(), 0);
    }
}

TEST_F(FormViewTest, CustomFieldHideAndRemove) {
    vault::Item login = testing::full_login();
    open_with({login});
    ItemFormView* view = open_stored(login);
    // Custom fields are addressed by a row id, which appears in the key of the input and in the
    // names of its buttons.
    const std::uint32_t row = view->form().custom_inputs[0].row;
    auto* value = qobject_cast<QLineEdit*>(view->input_widget(InputKey::custom_value(row)));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->echoMode(), QLineEdit::Normal);
    QWidget* hide = find(view, design::element_id("hide-field", row));
    click(hide);
    EXPECT_EQ(value->echoMode(), QLineEdit::Password);
    // The tooltip names what the next click does, while the icon shows the present state: the
    // value is hidden, so the tooltip offers to show it.
    EXPECT_EQ(hide->toolTip(), QStringLiteral("Show value"));
    EXPECT_EQ(hide->findChild<design::IconView*>()->path(), QStringLiteral("icons/eye-off.svg"));
    // Hiding is more than a display setting: it has to reach the draft as the field's concealed
    // flag.
    EXPECT_TRUE(view->form().current_draft().fields[0].concealed);
    click(find(view, design::element_id("remove-field", row)));
    EXPECT_EQ(view->input_widget(InputKey::custom_value(row)), nullptr);
    EXPECT_EQ(find(view, design::element_id("row-field", row)), nullptr);
}

TEST_F(FormViewTest, FrameHeaderAndFooter) {
    vault::Item login = testing::full_login();
    open_with({login});
    ItemFormView* view = open_new(ContentKind::Login);
    auto* save = find<FooterButton>(view, QStringLiteral("save"));
    auto* title = find<QLineEdit>(view, QStringLiteral("title"));
    EXPECT_EQ(title->placeholderText(), QStringLiteral("New login"));
    // A new login with nothing entered cannot be saved yet; the user name typed below is enough to
    // enable the button.
    EXPECT_TRUE(save->greyed());
    EXPECT_FALSE(find(view, QStringLiteral("actions"))->isVisibleTo(view));
    EXPECT_FALSE(find(view, QStringLiteral("regenerate"))->isVisibleTo(view));
    QTest::keyClicks(view->input_widget(InputKey::field(FieldId::Username)), "ana");
    settle();
    // While the title is empty its placeholder follows the user name, replacing the general "New
    // login".
    EXPECT_EQ(title->placeholderText(), QStringLiteral("ana"));
    EXPECT_FALSE(save->greyed());
    int menus = 0;
    // Counts the calls and returns true, as a menu that did open would. A new item has no actions,
    // so Ctrl+K must not reach the hook.
    view->form().hooks.open_menu = [&](ItemForm&, std::uint8_t, bool) { return ++menus > 0; };
    press(Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(menus, 0);
    press(Qt::Key_G, Qt::ControlModifier);
    EXPECT_TRUE(find(view, QStringLiteral("regenerate"))->isVisibleTo(view));
    // The regenerate button must begin exactly where the save button ends, with no gap.
    EXPECT_EQ(find<FooterButton>(view, QStringLiteral("regenerate"))->x(),
              save->x() + save->width());
    // Up and down leave the list's selection alone.
    const std::size_t selected = record().selected_index;
    press(Qt::Key_Down);
    press(Qt::Key_Up);
    press(Qt::Key_Down);
    EXPECT_EQ(record().selected_index, selected);

    ItemFormView* stored = open_stored(login);
    EXPECT_TRUE(find(stored, QStringLiteral("actions"))->isVisibleTo(stored));
    stored->setFocus();
    press(Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(menus, 0);  // a new view: its hooks are its own
    stored->form().pinned = true;
    stored->render();
    // Compares the first 12 characters, the length of "Unpin window", so whatever follows in the
    // tooltip does not matter.
    EXPECT_EQ(find(stored, QStringLiteral("pin"))->toolTip().left(12),
              QStringLiteral("Unpin window"));
    EXPECT_EQ(find(stored, QStringLiteral("pin-icon")) != nullptr, true);
    EXPECT_EQ(find<design::IconView>(stored, QStringLiteral("pin-icon"))->path(),
              QStringLiteral("icons/pin-filled.svg"));
    // The title box follows its text.
    QWidget* box = find(stored, QStringLiteral("title-box"));
    const int before = box->width();
    QTest::keyClicks(find(stored, QStringLiteral("title")), " and a much longer title");
    settle();
    EXPECT_GT(box->width(), before);
    // The second argument is the widest the title may get: the header's width less 220, but never
    // under 96. A header of 700 allows 480, while one of 300 would leave 80 and so gets 96.
    EXPECT_EQ(box->width(),
              FormHeader::title_width(
                  find<QLineEdit>(stored, QStringLiteral("title"))->text(),
                  std::max(96, find(stored, QStringLiteral("form-header"))->width() - 220)));
}

// A switch of language while the form is open redraws its texts; what was typed, the focus and
// the cursor stay.
TEST_F(FormViewTest, FollowsALanguageSwitch) {
    vault::Item login = testing::full_login();
    open_with({login});
    ItemFormView* view = open_stored(login);
    auto* user = qobject_cast<QLineEdit*>(view->input_widget(InputKey::field(FieldId::Username)));
    ASSERT_NE(user, nullptr);
    user->setFocus();
    user->end(false);
    settle();
    QTest::keyClicks(user, "x");
    // The cursor is placed inside the text on purpose. Setting the text again would move it to the
    // end, so finding it still at 2 shows that the input was left alone.
    user->setCursorPosition(2);
    settle();
    const QString caption = design::element_id("row", std::to_underlying(FieldId::Username)) +
                            QStringLiteral("-caption");
    const InputKey site = InputKey::website(view->form().site_inputs.front().id);
    // Reads the texts on show at the moment of the call, in the same order as wanted() below; the
    // two lists are compared by index. The ellipsis is removed from the caption because a narrow
    // row may cut it.
    const auto texts = [&] {
        return std::vector<QString>{
            find<QAbstractButton>(view, QStringLiteral("save"))->text(),
            find<QAbstractButton>(view, QStringLiteral("actions"))->text(),
            label_text(view, QStringLiteral("add-field-label")),
            label_text(view, caption).remove(QChar(0x2026)),
            user->placeholderText(),
            qobject_cast<QLineEdit*>(view->input_widget(site))->placeholderText(),
        };
    };
    // Looks the texts up when it is called, so it has to run after the switch to give those of the
    // new language.
    const auto wanted = [] {
        return std::vector<QString>{
            QString::fromStdString(i18n::translate("form.save")),
            QString::fromStdString(i18n::translate("command.actions")),
            QString::fromStdString(i18n::translate("form.addField")),
            QString::fromStdString(field_label(FieldId::Username, false)),
            QString::fromStdString(
                i18n::translate_text_key(*field_placeholder_key(FieldId::Username))),
            QString::fromStdString(i18n::translate("form.urlPlaceholder")),
        };
    };
    const std::vector<QString> english = texts();
    for (const char* locale : {"pt-BR", "en"}) {
        SCOPED_TRACE(locale);
        i18n::apply_ui_language(locale);
        settle();
        const std::vector<QString> shown = texts();
        const std::vector<QString> expected = wanted();
        for (std::size_t i = 0; i < shown.size(); ++i) {
            // A prefix is accepted because a caption may be cut to its row. An empty text is a
            // prefix of anything, so it is ruled out separately.
            EXPECT_TRUE(expected[i].startsWith(shown[i]) && !shown[i].isEmpty())
                << i << ": " << shown[i].toStdString() << " for " << expected[i].toStdString();
        }
        // Guards against a switch that does nothing: in Portuguese at least one text must differ
        // from the start, and back in English all of them must match it.
        EXPECT_EQ(shown == english, std::string_view(locale) == "en");
        EXPECT_EQ(user->text(), QStringLiteral("Me@Bank.examplex"));
        // Checked apart from the widget's text, since the form keeps its own copy of what was
        // typed.
        EXPECT_EQ(view->form().input_text(FieldId::Username), "Me@Bank.examplex");
        EXPECT_EQ(QApplication::focusWidget(), user);
        EXPECT_EQ(user->cursorPosition(), 2);
        EXPECT_TRUE(user->isVisibleTo(view));
    }
}

// A bulk edit keeps its "differs" hint on the fields whose values differ across a language
// switch, and the other fields keep their own hints.
TEST_F(FormViewTest, BulkHintsFollowALanguageSwitch) {
    // The two logins differ in their password and share the user name, so one field gets the
    // "differs" hint and the other keeps its normal one.
    const std::vector<vault::Item> logins = {testing::full_login("A", "one"),
                                             testing::full_login("B", "two")};
    open_with(logins);
    const std::vector<vault::ItemId> ids = {logins[0].id, logins[1].id};
    ItemFormView* view = open_bulk_edit(*view_, context_, ids);
    ASSERT_NE(view, nullptr);
    settle();
    const auto hint = [&](FieldId id) {
        auto* line = qobject_cast<QLineEdit*>(view->input_widget(InputKey::field(id)));
        // A missing input gives a text that matches no hint, so the comparison fails with a
        // readable message instead of a null pointer being followed.
        return line != nullptr ? line->placeholderText().toStdString() : std::string("<none>");
    };
    // Portuguese comes first so that both steps are real changes from the language before.
    for (const char* locale : {"pt-BR", "en"}) {
        SCOPED_TRACE(locale);
        i18n::apply_ui_language(locale);
        settle();
        EXPECT_EQ(hint(FieldId::Password), i18n::translate("bulk.differs"));
        EXPECT_EQ(hint(FieldId::Username),
                  i18n::translate_text_key(*field_placeholder_key(FieldId::Username)));
    }
}

// A title longer than its box shows its start, not its end, until the user moves into it.
TEST_F(FormViewTest, ALongTitleShowsItsStart) {
    const std::string long_title(120, 'a');
    vault::Item login = testing::full_login(long_title + " end");
    open_with({login});
    ItemFormView* view = open_stored(login);
    auto* title = find<QLineEdit>(view, QStringLiteral("title"));
    ASSERT_NE(title, nullptr);
    ASSERT_FALSE(title->hasFocus());
    // A line edit puts its cursor at the end when its text is set and scrolls there, so the view
    // has to move it back to 0 for the start to show.
    EXPECT_EQ(title->cursorPosition(), 0);
    // Another form in the same view writes its own title.
    vault::Item other = testing::full_login("b" + long_title);
    // The second item is saved after the window was opened, since open_stored needs it in the
    // vault.
    with_store([&](vault::VaultStore& store) { ASSERT_TRUE(vault::save_item(store, other)); });
    view = open_stored(other);
    // Looked up again because opening another form may have replaced the widget.
    title = find<QLineEdit>(view, QStringLiteral("title"));
    EXPECT_EQ(title->text().left(1), QStringLiteral("b"));
    EXPECT_EQ(title->cursorPosition(), 0);
    // The form's own move into it goes to the end, where typing goes on.
    view->form().pending_focus = FormFocus::input(InputKey::title());
    view->render();
    ASSERT_TRUE(title->hasFocus());
    EXPECT_EQ(title->cursorPosition(), title->text().size());
}

// Uses the view's own counters to show that typing creates and deletes no inputs or rows, and that
// a placeholder is written only when it changes.
TEST_F(FormViewTest, TypingTouchesNoWidgets) {
    open_with({});
    ItemFormView* view = open_new(ContentKind::Login);
    // The counters already include the work of opening the form, so the checks compare with these
    // starting values.
    const std::uint64_t made = view->inputs_made();
    const std::uint64_t rows_made = view->rows_view()->rows_made();
    const std::uint64_t writes = view->placeholder_writes();
    QTest::keyClicks(find(view, QStringLiteral("title")), "twenty characters ok");
    settle();
    EXPECT_EQ(view->form().title_input.text.view(), "twenty characters ok");
    EXPECT_EQ(view->inputs_made(), made);
    EXPECT_EQ(view->inputs_deleted(), 0u);
    EXPECT_EQ(view->rows_view()->rows_made(), rows_made);
    // The placeholder did not change: it was not written again.
    EXPECT_EQ(view->placeholder_writes(), writes);
    QTest::keyClicks(view->input_widget(InputKey::field(FieldId::Username)), "abc");
    settle();
    // The title's placeholder follows the user name, so the three keys give "a", "ab" and "abc":
    // three different texts and three writes, even though the title has text of its own.
    EXPECT_EQ(view->placeholder_writes(), writes + 3);
}

// The form leaves its country list and its menu to hooks that return a widget. The view decides
// when to ask for them, passes the parent and places the result.
TEST_F(FormViewTest, SlotsPlaceTheirLayers) {
    open_with({});
    ItemFormView* view = open_new(ContentKind::Identity);
    QWidget* list = nullptr;
    // The widget is created with the parent it is given, so Qt deletes it along with that parent.
    // The pointer is kept outside to check where the view puts it.
    view->form().hooks.country_list = [&](ItemForm&, QWidget* parent) {
        list = new QWidget(parent);
        list->setObjectName(QStringLiteral("country-list"));
        return list;
    };
    view->form().hooks.menu_layer = [](ItemForm&, QWidget* parent) {
        auto* menu = new QWidget(parent);
        menu->setObjectName(QStringLiteral("form-menu"));
        return menu;
    };
    QWidget* user = view->input_widget(InputKey::field(FieldId::Phone));
    // With the phone input focused, the next render() asks for the country list.
    user->setFocus();
    view->render();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->parentWidget(), view);
    const QWidget* box = user->parentWidget();
    // The list hangs 4 pixels below the box around the input, at its left edge and with its width.
    // For a box 36 high it starts 40 below the box's top, mapped into the view's coordinates.
    EXPECT_EQ(list->pos(), box->mapTo(view, QPoint(0, box->height() + 4)));
    EXPECT_EQ(list->width(), box->width());
    // Setting the hook is not enough: the menu layer appears once the form's state names an open
    // page, and it is gone again at the render() after close().
    EXPECT_EQ(find(view, QStringLiteral("form-menu")), nullptr);
    view->form().menu.menu = FormMenuPage::Actions;
    view->render();
    EXPECT_NE(find(view, QStringLiteral("form-menu")), nullptr);
    view->form().menu.close();
    view->render();
    EXPECT_EQ(find(view, QStringLiteral("form-menu")), nullptr);
}

}  // namespace
}  // namespace vorlamen::command::form
