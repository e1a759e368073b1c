/*
 * Builds the real history view over a sample login with one earlier password and checks it from
 * outside: the label texts, what is visible, the geometry and the painted pixels. The tests take
 * the place of the server, handing over the loaded versions through
 * `view->history().set_versions`, while `open`'s `fetching` flag picks the state the view starts
 * in. Changes to `item_` have to come before `open`, which passes the item to the view. Widgets
 * are found by object name, so renaming one in the view breaks the lookups here.
 */
#include "command/details/history/item_history_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "../../../design/design_fixture.h"
#include "base/i18n/translate.h"
#include "design/fade.h"
#include "design/kind_icon.h"
#include "design/kit/theme_set.h"
#include "tests/command/details/fields/fixture_items.h"
#include "tests/layout/layout_expect.h"

namespace vorlamen::command::details {
namespace {

using testing::s;

class ItemHistoryViewTest : public design::testing::DesignTest {
  protected:
    void SetUp() override {
        DesignTest::SetUp();
        // The tests compare English text, so the locale is set before any view is built.
        i18n::set_current_locale("en");
        item_ = testing::sample_login();
        // With no versions listed, this one entry makes the list two rows long: row 0 the current
        // item, row 1 this password. Tests that click or select row 1 count on it.
        item_.content.login()->previous_passwords.push_back({s("old-secret"), 1'000});
    }
    // With `fetching` true the list starts on the loading notice, with false on the one for no
    // connection. The view is returned already shown, because `isVisible` is false for everything
    // inside a hidden parent.
    std::unique_ptr<ItemHistoryView> open(bool fetching,
                                          std::optional<QImage> site_picture = std::nullopt) {
        HistoryServices services;
        // Reads `item_` through the fixture at the time of the call, so the view must be gone
        // before the fixture is. Each test holds it in a local pointer, which sees to that.
        services.read_current = [this] { return std::optional<vault::Item>(item_); };
        auto view = std::make_unique<ItemHistoryView>(context_.globals(), item_, true, fetching,
                                                      std::move(services), std::move(site_picture));
        // The footer test computes its expected rectangle from this size.
        view->resize(720, 560);
        view->show();
        return view;
    }
    // Collects the text of the labels at any depth under the named widget, which has to exist in
    // the view. Hidden labels are included, so finding a text here shows that it is in the tree,
    // not that it can be seen.
    static std::vector<QString> texts(QWidget& root, const char* id) {
        std::vector<QString> out;
        QWidget* part = root.findChild<QWidget*>(id);
        for (auto* label : part->findChildren<QLabel*>()) {
            out.push_back(label->text());
        }
        return out;
    }
    // Compares whole strings: part of a label's text does not count as a match.
    static bool has(const std::vector<QString>& all, const QString& text) {
        return std::find(all.begin(), all.end(), text) != all.end();
    }
    vault::Item item_;
};

TEST_F(ItemHistoryViewTest, TheListShowsTheNoticeThenTheVersionsAndTheCardFollows) {
    auto view = open(true);
    EXPECT_TRUE(has(texts(*view, "history-rows"), "Fetching the versions from the server…"));
    sync::ItemVersion version;
    version.item = item_;
    // A password unlike the current one gives the card a difference to mark as "Changed".
    version.item.content.login()->password = s("older");
    version.version = 3;
    // The conflict wording takes the place of the date in the row's second line.
    version.conflict = true;
    view->history().set_versions(std::vector<sync::ItemVersion>{std::move(version)});
    // Read straight after `set_versions`, with no turn of the event loop between, so the rows have
    // to be replaced within that call and the notice's label gone from the tree.
    const auto rows = texts(*view, "history-rows");
    EXPECT_TRUE(has(rows, "Version 3"));
    EXPECT_TRUE(has(rows, "Edit that lost to another"));
    EXPECT_TRUE(has(rows, "Previous passwords"));
    EXPECT_FALSE(has(rows, "Fetching the versions from the server…"));
    // Row 1, the version, is selected: its card marks the password and offers the restore.
    const auto card = texts(*view, "history-card");
    EXPECT_TRUE(has(card, "Changed"));
    auto* primary = view->findChild<QPushButton*>("history-primary");
    EXPECT_TRUE(primary->isVisible());
    EXPECT_EQ(primary->text(), "Restore this version");
    // Reveal belongs to the rows of previous passwords; with a version selected the button stays
    // hidden.
    EXPECT_FALSE(view->findChild<QPushButton*>("history-reveal")->isVisible());
}

TEST_F(ItemHistoryViewTest, TheFooterLiesOverTheBodyAndFadesOnlyOverASeeThroughWindow) {
    auto view = open(false);
    auto* footer = static_cast<design::FadeArea*>(view->footer());
    auto* rows = view->findChild<QWidget*>("history-rows");
    // The footer takes the bottom 96 px of the 560 px view, so its top is at y = 464 and it spans
    // the full width.
    EXPECT_EQ(footer->geometry(), QRect(0, 560 - 96, 720, 96));
    // The lower end of the rows is mapped into the view's coordinates, to be compared with the
    // footer's top.
    EXPECT_GT(rows->mapTo(view.get(), QPoint(0, rows->height())).y(), footer->geometry().top())
        << "the list runs on under the footer";
    // A new view counts its backdrop as opaque, so the fade is off until the view is told
    // otherwise.
    EXPECT_FALSE(footer->faded());
    view->set_opaque_backdrop(false);
    EXPECT_TRUE(footer->faded());
    // The footer's own paint, over nothing: clear at the top, the background at the bottom.
    const auto painted = [footer] {
        QImage image(footer->size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, so it is cleared first; the alpha read later then
        // comes from the footer alone.
        image.fill(Qt::transparent);
        // Empty render flags leave out the child widgets and the window background. With the
        // defaults, a button could cover the sampled pixels.
        footer->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        return image;
    };
    QImage faded = painted();
    // Rows 1 and 94 of the 96 lie just inside the two ends of the fade, so the limits allow a
    // little short of fully clear and fully solid.
    EXPECT_LT(faded.pixelColor(10, 1).alpha(), 16);
    EXPECT_GT(faded.pixelColor(10, 94).alpha(), 240);
    view->set_opaque_backdrop(true);
    // Over an opaque backdrop the footer paints nothing, even at the bottom where the fade was
    // strongest.
    EXPECT_EQ(painted().pixelColor(10, 94).alpha(), 0);
}

TEST_F(ItemHistoryViewTest, RevealShowsThePreviousPasswordUntilTheSelectionMoves) {
    auto view = open(false);
    EXPECT_TRUE(has(texts(*view, "history-rows"),
                    "No connection: the versions are on the server. The previous passwords "
                    "are here."));
    // Row 1 is the previous password, since no versions are listed without a connection.
    QTest::mouseClick(view->findChild<QWidget*>("history-row:1"), Qt::LeftButton);
    auto* reveal = view->findChild<QPushButton*>("history-reveal");
    ASSERT_TRUE(reveal->isVisible());
    EXPECT_FALSE(has(texts(*view, "history-card"), "old-secret"));
    reveal->click();
    EXPECT_TRUE(has(texts(*view, "history-card"), "old-secret"));
    // The button is looked up by name again instead of through `reveal`, so the check also holds
    // if revealing rebuilt the card.
    EXPECT_EQ(view->findChild<QPushButton*>("history-reveal")->text(), "Hide");
    // Moving the selection has to take the password out of the label itself: `texts` reads hidden
    // labels too, so hiding the label would not be enough.
    view->history().move_selection(1);
    EXPECT_FALSE(has(texts(*view, "history-card"), "old-secret"));
}

// The footer's buttons are 36 px pills on the muted background, each label followed by its key
// hint, and the view fits its page.
TEST_F(ItemHistoryViewTest, TheFooterButtonsArePillsWithTheirHints) {
    auto view = open(false);
    // Both buttons are needed here, and a previous password is the kind of row that shows the
    // reveal button.
    QTest::mouseClick(view->findChild<QWidget*>("history-row:1"), Qt::LeftButton);
    for (const char* id : {"history-reveal", "history-primary"}) {
        SCOPED_TRACE(id);
        auto* button = view->findChild<QPushButton*>(id);
        ASSERT_TRUE(button->isVisible());
        EXPECT_EQ(button->height(), 36);
        QImage image(button->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        button->render(&image);
        // Halfway down a 36 px pill the rounded end reaches its full width, so x = 6 is inside the
        // shape but still left of the label. `rgb()` ignores alpha, so only the colour is
        // compared.
        EXPECT_EQ(image.pixelColor(6, 18).rgb(),
                  design::kit::kit_color(context_.globals(), "muted.background").rgb());
        // Wider than the label alone: the hint follows it.
        EXPECT_GT(button->width(),
                  QFontMetrics(button->font()).horizontalAdvance(button->text()) + 24);
    }
    layout_testing::expect_layout_fits(*view, "a previous password selected");
}

// Each state of the view fits the command window in both languages: the rows while the versions
// load, without a connection and once listed, the card of each kind of row, a revealed previous
// password, and nothing earlier.
TEST_F(ItemHistoryViewTest, EveryStateFitsTheWindow) {
    item_.content.login()->username = s("ana.souza.with.a.long.address@example.com");
    // Called from inside a case, after the loop has prepared `item_`, so the version is a copy of
    // that round's item with only the password changed.
    const auto version = [this] {
        sync::ItemVersion older;
        older.item = item_;
        older.item.content.login()->password = s("older");
        older.version = 3;
        older.conflict = true;
        return older;
    };
    // `apply` brings a freshly opened view into the state to measure. `previous_password` defaults
    // to true and only the last case turns it off.
    struct Case {
        const char* name;
        bool fetching;
        std::function<void(ItemHistoryView&)> apply;
        bool previous_password = true;
    };
    const std::vector<Case> cases = {
        {"fetching", true, [](ItemHistoryView&) {}},
        {"no connection", false, [](ItemHistoryView&) {}},
        {"a version selected", true,
         [&](ItemHistoryView& view) {
             view.history().set_versions(std::vector<sync::ItemVersion>{version()});
         }},
        {"the current item selected", true,
         [&](ItemHistoryView& view) {
             view.history().set_versions(std::vector<sync::ItemVersion>{version()});
             // Loading the versions selects row 1, the version, so the current item has to be
             // selected by hand.
             view.history().select_row(0);
         }},
        {"a previous password revealed", false,
         [](ItemHistoryView& view) {
             // The row has to be selected first, because revealing acts on the selected previous
             // password.
             view.history().select_row(1);
             view.history().toggle_reveal();
         }},
        {"nothing earlier", true,
         [](ItemHistoryView& view) {
             // An empty list counts as loaded. With the previous password gone as well, only the
             // current item is left and the view shows its empty state.
             view.history().set_versions(std::vector<sync::ItemVersion>{});
         },
         false},
    };
    for (const char* language : {"en", "pt-BR"}) {
        // Set before the view is built, so that its texts come out in this language. Six cases in
        // two languages make twelve views.
        i18n::set_current_locale(language);
        for (const Case& c : cases) {
            // The item is shared by all rounds and the last case leaves it without a previous
            // password, so each round clears the list and fills it again before opening the view.
            item_.content.login()->previous_passwords.clear();
            if (c.previous_password) {
                item_.content.login()->previous_passwords.push_back({s("old-secret"), 1'000});
            }
            auto view = open(c.fetching);
            // The command window's content, where the view is shown.
            view->resize(800, 540);
            c.apply(*view);
            layout_testing::expect_layout_fits(*view, std::string(language) + ", " + c.name);
        }
    }
    // The locale outlives the view and the loop ends on Portuguese, so English is put back for the
    // code that runs next.
    i18n::set_current_locale("en");
}

TEST_F(ItemHistoryViewTest, NothingEarlierShowsTheEmptyState) {
    // Both sources of rows have to be empty: a previous password alone would keep the list on
    // screen.
    item_.content.login()->previous_passwords.clear();
    auto view = open(true);
    view->history().set_versions(std::vector<sync::ItemVersion>{});
    EXPECT_TRUE(view->findChild<QWidget*>("history-empty")->isVisible());
    EXPECT_FALSE(view->findChild<QWidget*>("history-rows")->isVisible());
}

TEST_F(ItemHistoryViewTest, LongValuesStayInsideTheCardAndNotesWrap) {
    // 132 characters without a space, far wider than the card, so this value has to be cut instead
    // of widening its row.
    item_.content.login()->username = s(std::string(120, 'u') + "@example.com");
    // Three words of 40 letters that can break only at the two spaces, so in a narrow card each
    // word takes a line of its own.
    item_.notes = s(std::string(40, 'n') + " " + std::string(40, 'o') + " " + std::string(40, 'p'));
    auto view = open(false);
    // Narrower than the size `open` gives. The events are then processed so that the layout has
    // settled before anything is measured.
    view->resize(560, 560);
    QApplication::processEvents();
    QWidget* card = view->findChild<QWidget*>("history-card");
    // The value labels share one object name, so this finds them all; at least the username and
    // the notes must be among them.
    const auto values = card->findChildren<QLabel*>("history-value");
    ASSERT_GE(values.size(), 2);
    int wrapped = 0;
    for (QLabel* value : values) {
        const QRect box(value->mapTo(card, QPoint(0, 0)), value->size());
        EXPECT_LE(box.right(), card->width()) << value->text().toStdString();
        // Beside its label, never over it.
        const QWidget* name = value->parentWidget()->findChildren<QLabel*>().front();
        EXPECT_GE(box.left(), name->mapTo(card, QPoint(name->width(), 0)).x());
        if (value->wordWrap()) {
            ++wrapped;
            // Taller than two line spacings means at least three lines, one for each word of the
            // notes.
            EXPECT_GT(value->height(), 2 * value->fontMetrics().lineSpacing());
        }
    }
    // The label keeps the whole text; only its drawing is cut.
    EXPECT_TRUE(has(texts(*view, "history-card"),
                    QString::fromStdString(std::string(120, 'u') + "@example.com")));
    // Only the notes wrap; the long username stays on a single line.
    EXPECT_EQ(wrapped, 1);
}

// The header's kind icon draws the opener's site picture, else the kind's tile.
TEST_F(ItemHistoryViewTest, TheHeaderKindIconDrawsTheSitePicture) {
    // A single flat colour, so scaling the picture to the tile cannot change the sampled pixel.
    QImage red(32, 32, QImage::Format_RGBA8888);
    red.fill(QColor(255, 0, 0));
    const QColor kind =
        design::kind_icon::kind_color(context_.globals(), vault::ContentKind::Login);
    struct Row {
        const char* name;
        std::optional<QImage> picture;
        QColor edge;  // at the middle of the tile's left edge, inside its rounding
    };
    // An optional that holds a null image has to act like an empty one and fall back to the kind's
    // colour.
    const std::vector<Row> rows = {
        {"site picture", red, QColor(255, 0, 0)},
        {"no picture", std::nullopt, kind},
        {"a null picture", QImage(), kind},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto view = open(true, row.picture);
        auto* icon = view->findChild<QWidget*>("history-kind-icon");
        ASSERT_NE(icon, nullptr);
        EXPECT_TRUE(icon->isVisible());
        const QImage drawn = icon->grab().toImage();
        ASSERT_FALSE(drawn.isNull());
        // On a scaled screen the grabbed image can have more pixels than the widget's own size, so
        // the point is a fraction of the image: an eighth in from the left, halfway down.
        const QColor seen = drawn.pixelColor(drawn.width() / 8, drawn.height() / 2);
        EXPECT_EQ(seen.rgb(), row.edge.rgb()) << seen.name().toStdString();
    }
}

}  // namespace
}  // namespace vorlamen::command::details
