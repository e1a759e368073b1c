/*
 * Fills the e-mail and address suggestion lists, then checks their rows, texts, highlight and
 * clicks, and that their texts exist in both languages. Each refresh hands a list its full set of
 * entries and an optional index to highlight, and a click reports the entry's index through
 * picked. The e-mail list hides itself when it has no entries, while the address list makes
 * widgets only for the part of its entries that its band shows. Each host window is shown first,
 * because visible rows and heights depend on a finished layout.
 */
#include "command/form/suggestion_lists.h"

#include <gtest/gtest.h>

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "base/i18n/translate.h"
#include "design/start_up.h"
#include "framework/app_context.h"
#include "framework/application.h"
#include "framework/testing/fake_scheduler.h"

namespace vorlamen::command::form {
namespace {

class SuggestionListsTest : public ::testing::Test {
  protected:
    void SetUp() override { design::start_design(context_); }
    // The locale outlives a single test and the e-mail test leaves it at pt-BR, so it is put back
    // for the tests that follow.
    void TearDown() override { i18n::set_current_locale("en"); }
    // Declared before context_, which is built with a reference to it and must be destroyed first.
    framework::testing::FakeScheduler scheduler_;
    framework::AppContext context_{*framework::Application::instance(), scheduler_};
};

TEST_F(SuggestionListsTest, EmailRowsShowTheirUses) {
    QWidget host;
    auto* list = new EmailSuggestionList(context_, &host);
    list->refresh({{"ana@x.io", 3}, {"ana@y.io", 1}}, 0);
    host.resize(320, 200);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    const auto rows = list->rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->objectName(), "email-suggestion:0");
    EXPECT_EQ(rows[0]->small_text(), "3 items");
    EXPECT_EQ(rows[1]->small_text(), "1 item");
    EXPECT_TRUE(rows[0]->highlighted());
    EXPECT_FALSE(rows[1]->highlighted());
    // Rows take no focus, so a click on one leaves the keyboard with the input being typed in.
    EXPECT_EQ(rows[0]->focusPolicy(), Qt::NoFocus);

    std::optional<std::size_t> picked;
    QObject::connect(list, &EmailSuggestionList::picked, [&](std::size_t i) { picked = i; });
    QTest::mouseClick(rows[1], Qt::LeftButton);
    EXPECT_EQ(picked, 1u);

    i18n::set_current_locale("pt-BR");
    // The new locale is followed by a refresh, and the rows are asked for again instead of being
    // read from the older vector.
    list->refresh({{"ana@x.io", 3}}, std::nullopt);  // closed: nothing highlighted
    ASSERT_EQ(list->rows().size(), 1u);
    EXPECT_EQ(list->rows()[0]->small_text(), "3 itens");
    EXPECT_FALSE(list->rows()[0]->highlighted());
    list->refresh({}, std::nullopt);
    EXPECT_TRUE(list->isHidden());
}

TEST_F(SuggestionListsTest, AddressBandMakesRowsOnlyForWhatIsInView) {
    QWidget host;
    auto* list = new AddressSuggestionList(context_, &host);
    std::vector<AddressSuggestionEntry> many;
    // Even entries get a city and odd ones an empty second text, so both kinds of row are laid
    // out.
    for (int i = 0; i < 40; ++i) {
        many.push_back({QString("Rua Augusta, %1").arg(i), i % 2 == 0 ? "São Paulo" : ""});
    }
    list->refresh(many, 0);
    host.resize(320, 300);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    EXPECT_EQ(list->band()->height(), address_list_max_height);
    auto rows = list->rows_in_view();
    // Of the 40 entries fewer than six have a widget at a time, so a row's place in this vector is
    // not its index in the list. The object name carries the real index.
    EXPECT_LT(rows.size(), 6u);
    EXPECT_EQ(rows.front()->objectName(), "address-suggestion:0");
    EXPECT_TRUE(rows.front()->highlighted());
    EXPECT_EQ(list->findChild<QWidget*>("addresses-from-google")->property("text").toString(),
              "Addresses from Google Maps");

    // The highlight on the last row scrolls it into view with a widget of its own.
    list->refresh(many, 39);
    rows = list->rows_in_view();
    EXPECT_LT(rows.size(), 6u);
    EXPECT_EQ(rows.back()->objectName(), "address-suggestion:39");
    EXPECT_TRUE(rows.back()->highlighted());

    std::optional<std::size_t> picked;
    QObject::connect(list, &AddressSuggestionList::picked, [&](std::size_t i) { picked = i; });
    // The last widget is one of at most five, yet the signal must give 39, its index among the
    // entries.
    QTest::mouseClick(rows.back(), Qt::LeftButton);
    EXPECT_EQ(picked, 39u);

    // Going from 40 entries to one must also undo the scrolling and the capped height: the band
    // shrinks to a single row and that row is in view.
    list->refresh({{"Rua A", ""}}, 0);
    EXPECT_EQ(list->band()->height(), address_row_height);
    EXPECT_EQ(list->rows_in_view().size(), 1u);
}

// Every text these lists and the picker show exists in both tables, the count text with its
// placeholder in each.
TEST(FormTexts, ExistInBothTables) {
    const char* keys[] = {"form.searchCountry", "form.noCountry", "form.emailInOneItem",
                          "form.emailInItems", "form.addressesFromGoogle"};
    for (const char* locale : {"en", "pt-BR"}) {
        for (const char* key : keys) {
            SCOPED_TRACE(std::string(locale) + " " + key);
            const auto text = i18n::translate_for_locale(locale, key);
            ASSERT_TRUE(text.has_value());
            EXPECT_FALSE(text->empty());
        }
        const auto count = i18n::translate_for_locale(locale, "form.emailInItems");
        ASSERT_TRUE(count.has_value());
        EXPECT_NE(count->find("%{count}"), std::string_view::npos) << locale;
    }
}

}  // namespace
}  // namespace vorlamen::command::form
