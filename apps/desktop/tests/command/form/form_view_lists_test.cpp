/*
 * Drives the lists that a form opens over its rows, by typing, clicking and list keys, and checks
 * the form's state, the list's widgets and the focus together. Places come from a fake lookup put
 * in the context's globals: one holds each answer until the test gives it, the other has it ready
 * at once. A lookup is sent only after a pause on the test's scheduler, so tests advance the clock
 * first and then wait for the answer to arrive. Tests that set a lookup put an empty one back as
 * their last step.
 */
#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "account/place_lookup.h"
#include "base/i18n/ui_language.h"
#include "command/form/country_picker.h"
#include "command/form/model/form_suggestions.h"
#include "command/form/suggestion_lists.h"
#include "design/palette.h"
#include "tests/command/form/form_test_items.h"
#include "tests/command/form/form_view_fixture.h"
#include "tests/layout/layout_expect.h"
#include "vault/base/unicode.h"

namespace vorlamen::command::form {
namespace {

using testing::FormViewTest;

// Places that answer when the test says so.
class FakePlaces final : public PlaceLookup {
  public:
    // Notes the query and keeps the promise, so the lookup stays open until the test sets a value.
    // Both lists grow together, so `queries[i]` is the text that `suggest_answers[i]` answers.
    PlaceCall<PlaceSuggestionsResult> suggest(const vault::SecretString& query,
                                              std::string_view) override {
        queries.emplace_back(query.view());
        auto [promise, future] = framework::make_promise<PlaceSuggestionsResult>();
        suggest_answers.push_back(std::move(promise));
        return PlaceCall<PlaceSuggestionsResult>(std::move(future), std::stop_source());
    }
    // The second half of a lookup: the id of the chosen suggestion comes in, and its full address
    // is answered through `address_answers`.
    PlaceCall<PlaceAddressResult> address(std::string_view id, std::string_view) override {
        ids.emplace_back(id);
        auto [promise, future] = framework::make_promise<PlaceAddressResult>();
        address_answers.push_back(std::move(promise));
        return PlaceCall<PlaceAddressResult>(std::move(future), std::stop_source());
    }
    std::vector<std::string> queries;
    std::vector<std::string> ids;
    // Answered promises stay in the list. `back()` is therefore the open call only when a new one
    // was made since the last answer.
    std::deque<framework::Promise<PlaceSuggestionsResult>> suggest_answers;
    std::deque<framework::Promise<PlaceAddressResult>> address_answers;
};
using vault::ContentKind;
using vault::FieldId;

// Each list the form opens over its rows fits the window with the rows under it, in both
// languages: the hashtag list with its new-hashtag row, the phone's countries, the known e-mail
// addresses, the places under address line 1 and the save-in list of spaces.
TEST_F(FormViewTest, TheFormsListsFit) {
    std::vector<vault::Item> items;
    for (const char* address :
         {"ana.maria.de.souza.lima@a-long-domain-name.example", "ana@example.com"}) {
        // The address serves as the title too. The first of these items is the one opened by the
        // cases that have no kind.
        vault::Item item = testing::full_login(address);
        item.content.login()->username = vault::SecretString(address);
        items.push_back(item);
    }
    open_with(items);
    auto places = std::make_shared<FakePlaces>();
    context_.globals().set(Places{places});
    // As a click does: on an input in the rows' view.
    const auto type_into = [](ItemFormView* view, QWidget* input, const char* text) {
        ASSERT_NE(input, nullptr);
        // Scrolls first, because a list is placed by where its input lies in the window, and an
        // input further down may be out of view.
        view->rows_scroll()->ensureWidgetVisible(input);
        input->setFocus();
        settle();
        QTest::keyClicks(input, text);
        settle();
    };
    struct Case {
        const char* name;
        // A new item of the kind, or with none the first stored login.
        std::optional<ContentKind> kind;
        // Opens the list on the form and names the widget that must then show.
        std::function<QString(ItemFormView*)> open;
    };
    const Case cases[] = {
        {"hashtag list", ContentKind::Login,
         [&](ItemFormView* view) {
             // Hands the form its own set of tags, so none of them has to be in the vault. The two
             // lists are parallel: each tag needs its lower-case form at the same index.
             auto lists = std::make_shared<FormSuggestions>();
             for (const char* tag : {"bank", "network", "a-rather-long-hashtag-of-work", "Work"}) {
                 lists->vault_tags.emplace_back(tag);
                 lists->vault_tags_lower.push_back(vault::to_lower_case(tag));
             }
             view->form().suggestions = lists;
             click(find(view, QStringLiteral("add-tag")));
             // "wo" is found in "network", "a-rather-long-hashtag-of-work" and "Work", but equals
             // none of them, so the list has matches to show as well as the row for a new tag.
             type_into(view, view->input_widget(InputKey::tag()), "wo");
             return QStringLiteral("create-tag");
         }},
        {"countries", ContentKind::Identity,
         [&](ItemFormView* view) {
             // Setting the region changes only the form's state; the render brings it to the
             // widgets before the click.
             view->form().phone_region = "BR";
             view->render();
             click(find(view, QStringLiteral("phone-country")));
             return QStringLiteral("phone-countries");
         }},
        {"e-mail addresses", ContentKind::Login,
         [&](ItemFormView* view) {
             type_into(view, view->input_widget(InputKey::field(FieldId::Username)), "an");
             return QStringLiteral("email-suggestions");
         }},
        {"places", ContentKind::Identity,
         [&](ItemFormView* view) {
             type_into(view, view->input_widget(InputKey::field(FieldId::AddressLine1)), "Rua A");
             // The lookup goes out only once its pause is over. Before that there is no promise to
             // answer, and `back()` would be called on an empty list.
             scheduler_.advance(std::chrono::milliseconds(300));
             // Uses the latest promise and not the first, since this case runs once per language
             // and the first was answered in the earlier round. The suggestions cover long text in
             // both lines and an empty second line.
             places->suggest_answers.back().set_value(std::vector<sync::PlaceSuggestion>{
                 {"place-4", "Rua Augusta, 1500, Conjunto 12, Bloco B, Edifício Central",
                  "Consolação, São Paulo - SP, 01304-001, Brasil"},
                 {"place-5", "Rua Augusta, 274", "Lisboa, Portugal"},
                 {"place-6", "Rua Augusta, 9", ""}});
             // The answer reaches the form through the event loop, so this waits for the list in
             // real time; advancing the scheduler isn't enough.
             EXPECT_TRUE(QTest::qWaitFor([&] {
                 QWidget* list = find(view, QStringLiteral("address-suggestions"));
                 return list != nullptr && list->isVisible();
             }));
             return QStringLiteral("address-suggestions");
         }},
        {"save-in list", ContentKind::Login,
         [&](ItemFormView* view) {
             // The ids are filled with different bytes so that the two spaces stay distinct; the
             // names give the list a short and a long row.
             vault::IdBytes team{};
             team.fill(3);
             vault::IdBytes club{};
             club.fill(4);
             view->form().spaces = {SpaceChoice{team, "Team"},
                                    SpaceChoice{club, "The club of a rather long name"}};
             view->render();
             click(find(view, QStringLiteral("save-in")));
             return QStringLiteral("form-menu");
         }},
        {"actions list", std::nullopt,
         [&](ItemFormView*) {
             // Qt keeps the keyboard focus within the active window, so the window is made active
             // before the keys are pressed.
             QApplication::setActiveWindow(view_.get());
             press(Qt::Key_K, Qt::ControlModifier);
             return QStringLiteral("form-menu");
         }},
        {"kinds list", std::nullopt,
         [&](ItemFormView*) {
             QApplication::setActiveWindow(view_.get());
             press(Qt::Key_K, Qt::ControlModifier);
             // The entry is reached by its place, two steps up from where the actions list opens,
             // so moving entries in that list changes what Return picks. The list of kinds then
             // shows under the same object name as the actions.
             press(Qt::Key_Up);
             press(Qt::Key_Up);
             press(Qt::Key_Return);
             return QStringLiteral("form-menu");
         }},
    };
    for (const char* language : {"en", "pt-BR"}) {
        // Set before the forms of the round are opened, so their texts are made in this language.
        // Seven cases in two languages make 14 forms.
        i18n::apply_ui_language(language);
        for (const Case& c : cases) {
            const std::string state = std::string(language) + ", " + c.name;
            SCOPED_TRACE(state);
            ItemFormView* view = c.kind ? open_new(*c.kind) : open_stored(items.front());
            const QString shown = c.open(view);
            // Looked up only now, because `open` is what brings the list up.
            QWidget* list = find(view, shown);
            ASSERT_NE(list, nullptr) << shown.toStdString();
            EXPECT_TRUE(list->isVisible()) << shown.toStdString();
            layout_testing::expect_layout_fits(*view_, state);
        }
    }
    // The language outlives this test, and others here compare English texts such as "Brazil" and
    // "3 items".
    i18n::apply_ui_language("en");
    context_.globals().set(Places{});
}

TEST_F(FormViewTest, PhoneCountryListOpensUnderThePhone) {
    open_with({});
    ItemFormView* view = open_new(ContentKind::Identity);
    view->form().phone_region = "BR";
    view->render();
    click(find(view, QStringLiteral("phone-country")));
    QWidget* panel = view->country_panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    // Opening the list moves the focus into it, so the next keys go to the list and not to the
    // phone input.
    EXPECT_TRUE(panel->isAncestorOf(QApplication::focusWidget()));
    const QWidget* box = view->input_widget(InputKey::field(FieldId::Phone))->parentWidget();
    // The box's bottom edge plus a gap of 4 pixels, in the form view's coordinates: a box 36
    // pixels high at y 100 puts the list at y 140.
    EXPECT_EQ(panel->y(), box->mapTo(view, QPoint(0, box->height() + 4)).y());
    // The button that opened the list closes it too. The panel is asked for again afterwards,
    // because closing takes it away and `panel` must not be used any more.
    click(find(view, QStringLiteral("phone-country")));
    settle();
    EXPECT_EQ(view->country_panel(), nullptr)
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                        : "none");
}

TEST_F(FormViewTest, UserNamesOfferKnownAddresses) {
    // Two logins share one user name, so the address is known from more than one item.
    vault::Item first = testing::full_login("One");
    first.content.login()->username = vault::SecretString("ana@example.com");
    vault::Item second = testing::full_login("Two");
    second.content.login()->username = vault::SecretString("ana@example.com");
    open_with({first, second});
    ItemFormView* view = open_new(ContentKind::Login);
    QWidget* user = view->input_widget(InputKey::field(FieldId::Username));
    user->setFocus();
    settle();
    QTest::keyClicks(user, "an");
    settle();
    QWidget* list = find(view, QStringLiteral("email-suggestions"));
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    const QWidget* box = user->parentWidget();
    // `pos()` is relative to the list's parent, so this also relies on the list lying directly in
    // the form view, above the scrolled rows.
    EXPECT_EQ(list->pos(), box->mapTo(view, QPoint(0, box->height() + 4)));
    click(find(view, QStringLiteral("email-suggestion:0")));
    EXPECT_EQ(qobject_cast<QLineEdit*>(user)->text(), QStringLiteral("ana@example.com"));
    EXPECT_EQ(view->form().inputs.at(FieldId::Username).text.view(), "ana@example.com");
    // Picking with the mouse must leave the focus in the input, so the user can go on typing
    // there.
    EXPECT_EQ(QApplication::focusWidget(), user);
}

TEST_F(FormViewTest, AddressLineOneOffersPlaces) {
    open_with({});
    auto places = std::make_shared<FakePlaces>();
    context_.globals().set(Places{places});
    ItemFormView* view = open_new(ContentKind::Identity);
    QWidget* line = view->input_widget(InputKey::field(FieldId::AddressLine1));
    // Opening the form with an address, or focusing line 1, sends nothing.
    view->form().inputs.at(FieldId::AddressLine1).text = vault::SecretString("Rua Augusta");
    view->render();
    line->setFocus();
    settle();
    // Lets a full pause go by, so that a lookup started by mistake would have been sent by now.
    scheduler_.advance(std::chrono::milliseconds(300));
    EXPECT_TRUE(places->queries.empty());
    // Empties the input first, or the keys would be added to "Rua Augusta".
    qobject_cast<QLineEdit*>(line)->clear();
    QTest::keyClicks(line, "Rua A");
    EXPECT_TRUE(places->queries.empty());
    scheduler_.advance(std::chrono::milliseconds(300));
    // Five keys make one query with the final text, as each key starts the pause over.
    ASSERT_EQ(places->queries.size(), 1u);
    EXPECT_EQ(places->queries[0], "Rua A");
    places->suggest_answers[0].set_value(std::vector<sync::PlaceSuggestion>{
        {"place-4", "Rua Augusta, 1500", "São Paulo - SP, Brasil"},
        {"place-5", "Rua Augusta, 274", "Lisboa, Portugal"}});
    ASSERT_TRUE(QTest::qWaitFor([&] {
        QWidget* list = find(view, QStringLiteral("address-suggestions"));
        return list != nullptr && list->isVisible();
    }));
    click(find(view, QStringLiteral("address-suggestion:0")));
    // Picking a suggestion asks for its full address by id; the suggestion's own text isn't enough
    // to fill the city and the postal code.
    ASSERT_EQ(places->ids.size(), 1u);
    EXPECT_EQ(places->ids[0], "place-4");
    places->address_answers[0].set_value(sync::PlaceAddress{
        "Rua Augusta, 1500", "Consolação", "São Paulo", "SP", "01304-001", "Brasil", "BR"});
    // The address arrives through the event loop too. Once the city is in the form's state, the
    // other fields and the widgets are compared without another wait.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return view->form().inputs.at(FieldId::City).text.view() == "São Paulo"; }));
    EXPECT_EQ(qobject_cast<QLineEdit*>(view->input_widget(InputKey::field(FieldId::City)))->text(),
              QStringLiteral("São Paulo"));
    EXPECT_EQ(view->form().inputs.at(FieldId::PostalCode).text.view(), "01304-001");
    context_.globals().set(Places{});
}

TEST_F(FormViewTest, ListKeysUnderTheEmailInput) {
    std::vector<vault::Item> items;
    // Three logins share one address and one has another, so "ana" gives two rows, with the counts
    // 3 and 1 and the more frequent address on top.
    for (const char* address : {"ana@x.io", "ana@x.io", "ana@x.io", "ana@y.io"}) {
        vault::Item item = testing::full_login(address);
        item.content.login()->username = vault::SecretString(address);
        items.push_back(item);
    }
    open_with(items);
    ItemFormView* view = open_new(ContentKind::Login);
    QWidget* user = view->input_widget(InputKey::field(FieldId::Username));
    user->setFocus();
    settle();
    QTest::keyClicks(user, "ana");
    settle();
    const auto highlighted = [&]() -> std::optional<std::string> {
        auto* list = find<EmailSuggestionList>(view, QStringLiteral("email-suggestions"));
        if (list == nullptr || !list->isVisible()) {
            return std::nullopt;
        }
        for (const SuggestionRow* row : list->rows()) {
            // The list may hold rows that are hidden, so a highlight counts only on a visible one.
            if (row->isVisible() && row->highlighted()) {
                return row->main_text().toStdString() + " " + row->small_text().toStdString();
            }
        }
        return "";
    };
    EXPECT_EQ(highlighted(), "ana@x.io 3 items");
    press(Qt::Key_Down);
    EXPECT_EQ(highlighted(), "ana@y.io 1 item");
    // Down on the last of the two rows goes round to the first.
    press(Qt::Key_Down);
    EXPECT_EQ(highlighted(), "ana@x.io 3 items");
    // Escape hides the list until the next edit; the form stays.
    press(Qt::Key_Escape);
    EXPECT_EQ(highlighted(), std::nullopt);
    EXPECT_EQ(form_view(), view);
    // Leaves "an", which still matches both addresses. An edit brings the list back with its first
    // row highlighted.
    QTest::keyClick(user, Qt::Key_Backspace);
    settle();
    EXPECT_EQ(highlighted(), "ana@x.io 3 items");
    // After a focus the list shows without a highlight; up then takes the last row.
    view->input_widget(InputKey::field(FieldId::Password))->setFocus();
    user->setFocus();
    settle();
    EXPECT_EQ(highlighted(), "");
    press(Qt::Key_Up);
    EXPECT_EQ(highlighted(), "ana@y.io 1 item");
    press(Qt::Key_Return);
    // Return is used up by the list: it fills in the address and must not reach the form, which
    // stays open.
    ASSERT_EQ(form_view(), view);
    EXPECT_EQ(view->form().input_text(FieldId::Username), "ana@y.io");
    EXPECT_EQ(qobject_cast<QLineEdit*>(user)->text(), QStringLiteral("ana@y.io"));
    EXPECT_EQ(highlighted(), std::nullopt);
    EXPECT_EQ(form_view(), view);
    // A generated password dismisses the list.
    qobject_cast<QLineEdit*>(user)->clear();
    QTest::keyClicks(user, "an");
    settle();
    // Makes sure the list is showing again; without this, the check that Ctrl+G hides it would
    // pass with no list at all.
    ASSERT_NE(highlighted(), std::nullopt);
    press(Qt::Key_G, Qt::ControlModifier);
    EXPECT_TRUE(view->form().generated.has_value());
    EXPECT_EQ(highlighted(), std::nullopt);
}

TEST_F(FormViewTest, ListKeysInTheCountryPicker) {
    open_with({});
    ItemFormView* view = open_new(ContentKind::Identity);
    view->form().phone_region = "BR";
    view->render();
    // Asks for the panel on every call, because closing removes it. "closed" stands for no panel,
    // and an empty string for an open one with no highlighted row.
    const auto highlighted = [&]() -> std::string {
        auto* panel = qobject_cast<CountryPickerPanel*>(view->country_panel());
        if (panel == nullptr) {
            return "closed";
        }
        for (const CountryOptionRow* row : panel->shown_rows()) {
            if (row->highlighted()) {
                return row->name_label()->text().toStdString();
            }
        }
        return "";
    };
    click(find(view, QStringLiteral("phone-country")));
    // The list opens on the region the form has, not on its first row, and the arrow keys go on
    // from there through names in alphabetical order.
    EXPECT_EQ(highlighted(), "Brazil");
    press(Qt::Key_Down);
    EXPECT_EQ(highlighted(), "British Indian Ocean Territory");
    press(Qt::Key_Up);
    EXPECT_EQ(highlighted(), "Brazil");
    // The focus is in the picker's search box at this point; the text narrows the list and moves
    // the highlight to a match.
    QTest::keyClicks(QApplication::focusWidget(), "portugal");
    settle();
    EXPECT_EQ(highlighted(), "Portugal");
    press(Qt::Key_Return);
    ASSERT_EQ(form_view(), view);
    EXPECT_EQ(highlighted(), "closed");
    EXPECT_EQ(view->form().phone_region, "PT");
    // After a choice the focus goes to the phone input, where the number is typed next.
    EXPECT_EQ(QApplication::focusWidget(), view->input_widget(InputKey::field(FieldId::Phone)));
    // Escape closes the picker and nothing else.
    click(find(view, QStringLiteral("phone-country")));
    ASSERT_NE(highlighted(), "closed");
    press(Qt::Key_Escape);
    EXPECT_EQ(highlighted(), "closed");
    EXPECT_EQ(form_view(), view);
    // Escape chooses nothing: the region stays the one picked before.
    EXPECT_EQ(view->form().phone_region, "PT");
    // Rebuilt inputs close an open picker.
    click(find(view, QStringLiteral("phone-country")));
    ASSERT_NE(highlighted(), "closed");
    // Builds the inputs again from the form's current values. An open picker belongs to the inputs
    // that are replaced, so it has to close with them.
    view->form().build_fields(view->form().current_draft());
    view->render();
    settle();
    EXPECT_EQ(highlighted(), "closed");
}

TEST_F(FormViewTest, ListKeysUnderAddressLineOne) {
    open_with({});
    auto places = std::make_shared<FakePlaces>();
    context_.globals().set(Places{places});
    ItemFormView* view = open_new(ContentKind::Identity);
    QWidget* line = view->input_widget(InputKey::field(FieldId::AddressLine1));
    line->setFocus();
    settle();
    // Types new text and answers its lookup with two places. Both uses start with an empty list,
    // so waiting for two suggestions can't be satisfied by an earlier answer.
    const auto offer = [&](const char* keys) {
        qobject_cast<QLineEdit*>(line)->clear();
        QTest::keyClicks(line, keys);
        scheduler_.advance(std::chrono::milliseconds(300));
        ASSERT_FALSE(places->suggest_answers.empty());
        places->suggest_answers.back().set_value(std::vector<sync::PlaceSuggestion>{
            {"place-4", "Rua Augusta, 1500", "São Paulo - SP, Brasil"},
            {"place-5", "Rua Augusta, 274", "Lisboa, Portugal"}});
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->form().places.suggestions.size() == 2; }));
        settle();
    };
    offer("Rua A");
    EXPECT_EQ(view->form().places.choice, 0u);
    // With two rows the choice goes round at both ends: up from 0 gives 1, then down gives 0 and
    // down again gives 1.
    press(Qt::Key_Up);
    EXPECT_EQ(view->form().places.choice, 1u);
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    EXPECT_EQ(view->form().places.choice, 1u);
    press(Qt::Key_Return);
    ASSERT_EQ(form_view(), view);
    ASSERT_EQ(places->ids.size(), 1u);
    EXPECT_EQ(places->ids[0], "place-5");
    // The address for "place-5" is never answered here, so the list has to empty on the choice
    // itself and not on the answer.
    EXPECT_TRUE(view->form().places.suggestions.empty());
    // Escape empties the list and stops nothing else; the form stays.
    offer("Rua Au");
    press(Qt::Key_Escape);
    EXPECT_TRUE(view->form().places.suggestions.empty());
    EXPECT_EQ(form_view(), view);
    // A rebuild of the inputs drops a lookup still waiting out its pause.
    qobject_cast<QLineEdit*>(line)->clear();
    QTest::keyClicks(line, "Rua Aug");
    // Counted before the pause is over, so "Rua Aug" isn't in it. The rebuild must drop that
    // waiting lookup, and the count stays the same after 300 ms.
    const std::size_t sent = places->queries.size();
    view->form().build_fields(view->form().current_draft());
    view->render();
    scheduler_.advance(std::chrono::milliseconds(300));
    EXPECT_EQ(places->queries.size(), sent);
    context_.globals().set(Places{});
}

// Places whose answer is there before the form waits for it.
class ReadyPlaces final : public PlaceLookup {
  public:
    PlaceCall<PlaceSuggestionsResult> suggest(const vault::SecretString&,
                                              std::string_view) override {
        auto [promise, future] = framework::make_promise<PlaceSuggestionsResult>();
        // The value is set before the future is handed over, so whoever waits on it finds it
        // already done. An answer must not be lost when there is nothing left to wait for.
        promise.set_value(std::vector<sync::PlaceSuggestion>{{"place-1", "Rua Aurora", "Recife"}});
        return PlaceCall<PlaceSuggestionsResult>(std::move(future), std::stop_source());
    }
    PlaceCall<PlaceAddressResult> address(std::string_view, std::string_view) override {
        auto [promise, future] = framework::make_promise<PlaceAddressResult>();
        // Some parts are empty, as an address needn't have them all.
        promise.set_value(sync::PlaceAddress{"Rua Aurora", "", "Recife", "PE", "", "", "BR"});
        return PlaceCall<PlaceAddressResult>(std::move(future), std::stop_source());
    }
};

TEST_F(FormViewTest, AnswersAlreadyThereAreShown) {
    open_with({});
    context_.globals().set(Places{std::make_shared<ReadyPlaces>()});
    ItemFormView* view = open_new(ContentKind::Identity);
    QWidget* line = view->input_widget(InputKey::field(FieldId::AddressLine1));
    line->setFocus();
    settle();
    QTest::keyClicks(line, "Rua A");
    scheduler_.advance(std::chrono::milliseconds(300));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->form().places.suggestions.size() == 1; }));
    settle();
    QWidget* list = find(view, QStringLiteral("address-suggestions"));
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    // Under line 1's box, or above it when the rows end first; never past the rows.
    const QWidget* box = line->parentWidget();
    const int box_top = box->mapTo(view, QPoint(0, 0)).y();
    // The list has two allowed places, each with 4 pixels between it and the box. Above the box
    // the number is 5, because a QRect's `bottom()` is its last row of pixels: with the box at
    // 100, a bottom of 95 leaves rows 96 to 99 free.
    const bool below = list->y() == box_top + box->height() + 4;
    EXPECT_TRUE(below || list->geometry().bottom() == box_top - 5) << list->y();
    if (below) {
        // Below the box, the list must also end within the scrolled area.
        EXPECT_LE(list->geometry().bottom(), view->rows_scroll()->geometry().bottom());
    }
    // No arrow key is needed, as the first suggestion is already highlighted. The city then comes
    // from an address answer that was ready at once as well.
    press(Qt::Key_Return);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return view->form().input_text(FieldId::City) == "Recife"; }));
    context_.globals().set(Places{});
}

// The country list lies over the rows: no row shows between its search box and its list.
TEST_F(FormViewTest, CountryListIsOpaque) {
    open_with({});
    ItemFormView* view = open_new(ContentKind::Identity);
    view->form().phone_region = "BR";
    view->render();
    click(find(view, QStringLiteral("phone-country")));
    auto* panel = qobject_cast<CountryPickerPanel*>(view->country_panel());
    ASSERT_NE(panel, nullptr);
    // Drawn with what lies under it, as the window shows it.
    const QImage shot = view->grab(panel->geometry()).toImage();
    const QWidget* box = panel->search()->parentWidget();
    // The middle of the strip between the search box and the list: a box ending at 40 and a list
    // starting at 48 give 44.
    const int gap = (box->geometry().bottom() + panel->list()->geometry().top()) / 2;
    // Needs at least one row of pixels between the two; if they touched, the colours read below
    // would come from the box or the list.
    ASSERT_GT(panel->list()->geometry().top(), box->geometry().bottom() + 1);
    const QColor card = design::palette::palette(context_.globals()).card;
    for (const int x : {12, shot.width() / 2, shot.width() - 12}) {
        // Compares the colour with its alpha, near both sides and in the middle, so a strip that
        // covers only part of the width is noticed.
        EXPECT_EQ(shot.pixelColor(x, gap).name(QColor::HexArgb), card.name(QColor::HexArgb))
            << "at " << x << "," << gap;
    }
}

}  // namespace
}  // namespace vorlamen::command::form
