/*
 * Drives the header of the command window through a real window widget: key presses and record
 * changes go in, and texts, icons, pixels and the window's record are read back. Key clicks in the
 * search field change the record, from which the header builds its pickers, filter chips and hint.
 * Where a test writes to the record directly, it rebuilds the list or refreshes before looking at
 * widgets. The fixture sets up a fake window system, the default key bindings and four entries for
 * each test.
 */
#include "command/list/command_header.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "../../design/design_fixture.h"
#include "base/actions/bindings.h"
#include "base/globals/code_links.h"
#include "base/globals/globals.h"
#include "base/globals/window_globals.h"
#include "command/entries/testing/plain_entries.h"
#include "command/list/list_globals.h"
#include "command/testing/recording_callouts.h"
#include "command/window/command_window_view.h"
#include "design/kit/theme_set.h"
#include "design/palette.h"
#include "window/testing/fake_window_system.h"
#include "window/window_animation.h"

namespace vorlamen::command {
namespace {

// The window with its real key bindings over made-up entries tagged "work", "Wohnung" and
// "World".
class CommandHeaderTest : public design::testing::DesignTest {
  protected:
    void SetUp() override {
        DesignTest::SetUp();
        // The globals, including the fake window system and the switched-off animations, have to
        // be in place before the window is opened below.
        context_.globals().set(
            window::WindowSystemChoice{std::make_shared<window::testing::FakeWindowSystem>()});
        context_.globals().set(window::AnimationSetting{[] { return false; }});
        install_start_up_globals(context_);
        install_page_request(context_);
        // The tests press real keys, so without these bindings the arrows, Return, Escape and the
        // like would not reach the actions under test.
        ASSERT_TRUE(context_.keymap().install(default_key_bindings()).has_value());
        view_.reset(CommandWindow::open(context_, nullptr));
        // The window keeps a pointer to the recorder. It is declared before the view, so it also
        // outlives it.
        view_->set_list_callouts(&calls_);
        std::vector<testing::PlainEntry> plain;
        for (const char* title : {"mail", "bank", "home", "notes"}) {
            plain.push_back(testing::plain_entry(title));
        }
        plain[0].tags = {"work"};
        plain[1].tags = {"work", "Wohnung"};
        plain[2].tags = {"Wohnung", "World"};
        // The kind that the picker test later finds by typing "$wi".
        plain[3].fields.kind = 6;
        // The entries are put straight into the record, so the list has to be rebuilt before its
        // rows match them.
        view_->record().entries = testing::entry_list_of(plain);
        view_->rebuild_list();
        view_->resize(800, 540);
        view_->show();
        view_->search_field()->setFocus();
    }
    // Destroys the window while the context and the recorder it uses still exist.
    void TearDown() override { view_.reset(); }

    CommandHeader& header() { return *view_->header(); }
    QLineEdit& search() { return *view_->search_field(); }
    template <class T>
    T* find(const QString& name) {
        // Gives null when no child of that type has the name; the tests rely on this to see
        // whether a chip exists, and assert it before using the widget.
        return view_->findChild<T*>(name);
    }

    testing::RecordingCallouts calls_;
    std::unique_ptr<CommandWindowView> view_;
};

// The pixels of an icon at least half opaque. Faint antialiasing is left out: at 18 px the
// outline's edges tint nearly every pixel inside the head.
int inked_pixels(const QIcon& icon) {
    const QImage image = icon.pixmap(QSize(18, 18)).toImage();
    int inked = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            inked += qAlpha(image.pixel(x, y)) >= 128 ? 1 : 0;
        }
    }
    return inked;
}

TEST_F(CommandHeaderTest, LogoAndPin) {
    auto* logo = find<QWidget>(QStringLiteral("logo"));
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->size(), QSize(24, 20));

    auto* pin = find<QToolButton>(QStringLiteral("search-pin"));
    ASSERT_NE(pin, nullptr);
    // The pin follows the setting with no refresh of the window.
    set_pinned(context_, false);
    // Taken while unpinned, as the measure for the filled icon further down.
    const int outline = inked_pixels(pin->icon());
    // The middle of the pin's head: hollow in the outline, inked when filled.
    const auto head = [&] {
        // The icon is drawn anew at each call, so the same lambda serves before and after pinning.
        return qAlpha(pin->icon().pixmap(QSize(18, 18)).toImage().pixel(9, 6));
    };
    EXPECT_LT(head(), 128);
    EXPECT_EQ(pin->toolTip(), QStringLiteral("Pin window"));
    // The button must have changed by the next line, as nothing here refreshes the header.
    set_pinned(context_, true);
    // The pinned pin is filled.
    EXPECT_GT(inked_pixels(pin->icon()), outline * 3 / 2);
    EXPECT_EQ(head(), 255);
    EXPECT_EQ(pin->toolTip(), QStringLiteral("Unpin window"));
    // The pinned button sits on the muted background, the other on none.
    const auto middle = [&] { return pin->grab().toImage().pixelColor(2, pin->height() / 2); };
    const QColor muted = design::kit::kit_color(context_.globals(), "muted.background");
    EXPECT_EQ(middle().rgb(), muted.rgb());
    set_pinned(context_, false);
    EXPECT_NE(middle().rgb(), muted.rgb());
}

// The pin keeps its look across refreshes until something it is drawn with changes.
TEST_F(CommandHeaderTest, ThePinTakesANewThemeAtTheNextRefresh) {
    auto* pin = find<QToolButton>(QStringLiteral("search-pin"));
    ASSERT_NE(pin, nullptr);
    // Pinned first, because only the pinned button is painted with the colour that changes.
    set_pinned(context_, true);
    const auto* active = context_.globals().find<design::kit::ActiveKitTheme>();
    ASSERT_NE(active, nullptr);
    // A copy of the active theme with one colour replaced, so a difference in the button can only
    // come from that colour.
    design::kit::KitTheme other = active->theme;
    other.name = "other muted";
    const QColor muted(0x12, 0x34, 0x56);
    other.colors["muted.background"] = muted;
    // If the old theme had this colour already, the checks below would pass without the button
    // having changed.
    ASSERT_NE(design::kit::kit_color(context_.globals(), "muted.background"), muted);
    design::kit::apply_kit_theme(context_.globals(), other);
    header().refresh();
    // The style sheet holds the colour with its alpha in front: the opaque colour above is looked
    // for as "#ff123456". The pixel check after it shows that the style is really painted.
    EXPECT_TRUE(pin->styleSheet().contains(muted.name(QColor::HexArgb)))
        << pin->styleSheet().toStdString();
    const auto middle = [&] { return pin->grab().toImage().pixelColor(2, pin->height() / 2); };
    EXPECT_EQ(middle().rgb(), muted.rgb());
    // Unpinned it sits on no background again.
    set_pinned(context_, false);
    EXPECT_NE(middle().rgb(), muted.rgb());
    EXPECT_EQ(pin->toolTip(), QStringLiteral("Pin window"));
}

TEST_F(CommandHeaderTest, PlaceholderAndHint) {
    EXPECT_EQ(header().placeholder_text(), QStringLiteral("Search passwords, cards…"));
    EXPECT_TRUE(header().hint_shown());
    view_->record().tag_filters = {QStringLiteral("work")};
    view_->rebuild_list();
    // A tag filter hides the hint but leaves the placeholder as it was.
    EXPECT_FALSE(header().hint_shown());
    EXPECT_EQ(header().placeholder_text(), QStringLiteral("Search passwords, cards…"));
    // A waiting code link without an issuer names its account.
    auto totp = vault::TotpRecord::make(vault::SecretBytes(std::vector<std::uint8_t>{1, 2, 3}),
                                        vault::TotpAlgorithm::SHA1, 6, 30);
    // Making the record can fail, so it is checked before its value is moved out below.
    ASSERT_TRUE(totp.has_value());
    view_->record().tag_filters.clear();
    code_links::set_waiting_link(
        context_, vault::OtpauthEntry{vault::SecretString(""),
                                      vault::SecretString("ana@example.com"), std::move(*totp)});
    // No rebuild or refresh comes before this, so setting the link has to be enough to change the
    // placeholder.
    EXPECT_EQ(header().placeholder_text(),
              QStringLiteral("Which login gets the ana@example.com code?"));
    EXPECT_FALSE(header().hint_shown());
}

TEST_F(CommandHeaderTest, TypedWhiteSpaceEmptiesTheFieldAndBringsBackTheHint) {
    QTest::keyClicks(&search(), QStringLiteral("  "));
    // The field and the record are cleared together; spaces left in either would count as a search
    // and keep the hint away.
    EXPECT_TRUE(search().text().isEmpty());
    EXPECT_TRUE(view_->record().search_text.isEmpty());
    EXPECT_TRUE(header().hint_shown());
    QTest::keyClicks(&search(), QStringLiteral("a "));
    EXPECT_EQ(search().text(), QStringLiteral("a ")) << "a word keeps its trailing space";
}

TEST_F(CommandHeaderTest, TypingATagOpensThePickerAndEnterPicksIt) {
    // The part after the "#" is matched without regard to case, so "wo" finds "work", "Wohnung"
    // and "World".
    QTest::keyClicks(&search(), QStringLiteral("mail #wo"));
    design::menu::MenuView* picker = header().picker();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->objectName(), QStringLiteral("tag-picker"));
    ASSERT_TRUE(view_->record().picker.has_value());
    EXPECT_EQ(view_->record().picker->size(), 3u);
    // It starts at the search field's left edge.
    EXPECT_EQ(picker->mapToGlobal(QPoint(0, 0)).x(), search().mapToGlobal(QPoint(0, 0)).x());
    // The highlight starts on the first choice and goes round at both ends: Up leads from 0 to 2,
    // and Down from 2 back to 0.
    QTest::keyClick(&search(), Qt::Key_Up);
    EXPECT_EQ(view_->record().picker_highlight, 2u);
    QTest::keyClick(&search(), Qt::Key_Down);
    EXPECT_EQ(view_->record().picker_highlight, 0u);
    // Copied before Return, which closes the picker and with it the choices. Reading the tag here
    // also keeps the test free of the order in which the choices are listed.
    const std::string first((*view_->record().picker)[0].tag);
    QTest::keyClick(&search(), Qt::Key_Return);
    // Picking removes the "#wo" that opened the picker and keeps the words before it.
    EXPECT_EQ(search().text(), QStringLiteral("mail "));
    EXPECT_EQ(view_->record().tag_filters, (std::vector<QString>{QString::fromStdString(first)}));
    EXPECT_EQ(header().picker(), nullptr);
    EXPECT_NE(find<QWidget>(QStringLiteral("tag-filter:") + QString::fromStdString(first)),
              nullptr);
}

// The pointer resting on a choice while the keys move the highlight: each move builds the menu
// anew under the pointer, and the highlight stays where the keys put it.
TEST_F(CommandHeaderTest, TheKeysMoveThePickersHighlightUnderARestingPointer) {
    QTest::keyClicks(&search(), QStringLiteral("#wo"));
    ASSERT_NE(header().picker(), nullptr);
    // This row belongs to the menu as it is now. A key press builds the menu anew, so the pointer
    // is not used after the first one.
    QWidget* row = header().picker()->findChild<QWidget*>(QStringLiteral("tag-picker:1"));
    ASSERT_NE(row, nullptr);
    QTest::mouseMove(row, row->rect().center());
    // Lets the pointer's events arrive, so that the highlight is on row 1 before the keys take
    // over.
    QCoreApplication::processEvents();
    EXPECT_EQ(view_->record().picker_highlight, 1u);
    QTest::keyClick(&search(), Qt::Key_Down);
    QCoreApplication::processEvents();
    // If the rebuilt row under the resting pointer took the highlight back, this would read 1
    // instead of 2.
    EXPECT_EQ(view_->record().picker_highlight, 2u);
    QTest::keyClick(&search(), Qt::Key_Up);
    QTest::keyClick(&search(), Qt::Key_Up);
    QCoreApplication::processEvents();
    EXPECT_EQ(view_->record().picker_highlight, 0u);
    ASSERT_NE(header().picker(), nullptr);
}

TEST_F(CommandHeaderTest, ThePickerHidesWhileAMenuIsOpen) {
    QTest::keyClicks(&search(), QStringLiteral("#wo"));
    ASSERT_NE(header().picker(), nullptr);
    view_->record().open_menu = CommandMenuKind::Scope;
    // The search text still ends in "#wo", so it is the open menu alone that hides the picker.
    view_->refresh();
    EXPECT_EQ(header().picker(), nullptr);
}

TEST_F(CommandHeaderTest, ChipsAndBackspace) {
    QTest::keyClicks(&search(), QStringLiteral("$wi"));
    ASSERT_NE(header().picker(), nullptr);
    EXPECT_EQ(header().picker()->objectName(), QStringLiteral("kind-picker"));
    QTest::keyClick(&search(), Qt::Key_Return);
    EXPECT_EQ(view_->record().kind_filter, std::optional<std::uint8_t>(6));
    ASSERT_NE(find<QWidget>(QStringLiteral("kind-filter")), nullptr);
    // A tag that looks like markup: the object name carries it as it is, while the tool tip must
    // escape it, since Qt shows tool tips as rich text when they look like it.
    view_->record().tag_filters = {QStringLiteral("<b>x</b>")};
    view_->rebuild_list();
    auto* clear = find<QToolButton>(QStringLiteral("clear-tag:<b>x</b>"));
    ASSERT_NE(clear, nullptr);
    EXPECT_EQ(clear->toolTip(), QStringLiteral("Remove the “&lt;b&gt;x&lt;/b&gt;” filter"));
    // Backspace in the empty field: the newest tag, then the kind.
    QTest::keyClick(&search(), Qt::Key_Backspace);
    EXPECT_TRUE(view_->record().tag_filters.empty());
    EXPECT_TRUE(view_->record().kind_filter.has_value());
    QTest::keyClick(&search(), Qt::Key_Backspace);
    EXPECT_FALSE(view_->record().kind_filter.has_value());
    // The kind chip's clear button.
    view_->record().kind_filter = 0;
    // Kind 0 is a filter like the others, here "Login", so the chip depends on whether a kind is
    // set and not on its number.
    view_->rebuild_list();
    auto* clear_kind = find<QToolButton>(QStringLiteral("clear-kind"));
    ASSERT_NE(clear_kind, nullptr);
    EXPECT_EQ(clear_kind->toolTip(), QStringLiteral("Remove the “Login” filter"));
    clear_kind->click();
    EXPECT_FALSE(view_->record().kind_filter.has_value());
}

TEST_F(CommandHeaderTest, KeysMoveTheSelectionAndEscapeUndoes) {
    const std::size_t rows = window_rows(view_->record()).size();
    // The steps below go to row 3, so at least four rows are needed for them to stay clear of the
    // wrap.
    ASSERT_GT(rows, 3u);
    view_->record().selected_index = 2;
    QTest::keyClick(&search(), Qt::Key_Down);
    EXPECT_EQ(view_->record().selected_index, 3u);
    QTest::keyClick(&search(), Qt::Key_Up);
    QTest::keyClick(&search(), Qt::Key_Up);
    // Two steps up from 3.
    EXPECT_EQ(view_->record().selected_index, 1u);
    // SelectNext wraps from the last row to the first, SelectPrevious back.
    view_->record().selected_index = rows - 1;
    QTest::keyClick(&search(), Qt::Key_Down);
    EXPECT_EQ(view_->record().selected_index, 0u);
    QTest::keyClick(&search(), Qt::Key_Up);
    EXPECT_EQ(view_->record().selected_index, rows - 1);
    // "home" with text moves the caret; "ctrl-home" selects row 0.
    QTest::keyClicks(&search(), QStringLiteral("o"));
    view_->record().selected_index = 2;
    QTest::keyClick(&search(), Qt::Key_Home);
    EXPECT_EQ(view_->record().selected_index, 2u);
    // The caret stood behind the typed letter, so its move to 0 shows that the field took the key
    // and the list did not.
    EXPECT_EQ(search().cursorPosition(), 0);
    QTest::keyClick(&search(), Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(view_->record().selected_index, 0u);
    // Right at the end of the text opens the selected entry.
    search().end(false);
    // Not every row needs to hold an entry, so the selection is put on the first that does;
    // otherwise the Right key might have nothing to open.
    view_->record().selected_index = first_entry_row(*view_->record().rebuild());
    QTest::keyClick(&search(), Qt::Key_Right);
    ASSERT_FALSE(calls_.calls.empty());
    // Only the kind of call is compared, not which entry was opened.
    EXPECT_EQ(calls_.calls.back().substr(0, 5), "open ");
    // Escape clears the text, then the window hides.
    QTest::keyClick(&search(), Qt::Key_Escape);
    // The text goes from the field and from the record alike, so the list is no longer filtered by
    // a search.
    EXPECT_TRUE(search().text().isEmpty());
    EXPECT_TRUE(view_->record().search_text.isEmpty());
}

TEST_F(CommandHeaderTest, KindColours) {
    // The palette is read from the same globals as the chip's colour, so the test holds for
    // whichever theme is active.
    const design::palette::Palette& palette = design::palette::palette(context_.globals());
    EXPECT_EQ(chip_kind_color(context_.globals(), 5), palette.kind_account);
    EXPECT_EQ(chip_kind_color(context_.globals(), 6), palette.kind_wifi);
    EXPECT_EQ(chip_kind_color(context_.globals(), 0), palette.kind_login);
}

TEST_F(CommandHeaderTest, OwnBackgroundRoundedAtTheTopAndTheOpenScopeMenuMuted) {
    // Without a backdrop the header paints the window's background at 94 % of its alpha, the
    // top corners rounded.
    header().set_backdrop(false);
    EXPECT_EQ(header().top_corner_radius(), 47.0);
    QImage image(header().size(), QImage::Format_ARGB32);
    // A new QImage has undefined contents, and the alpha checks need clear pixels wherever the
    // header paints nothing.
    image.fill(Qt::transparent);
    // Empty flags leave out the window background and the child widgets that render draws by
    // default, so the image holds only what the header paints itself.
    header().render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    QColor expected = design::kit::kit_color(context_.globals(), "background");
    // For an opaque background this means an alpha of about 240 out of 255. The checks allow a
    // difference of 2 for rounding.
    expected.setAlphaF(expected.alphaF() * 0.94f);
    // Near the lower edge and half way across, away from the rounded corners at the top.
    const QColor middle = image.pixelColor(header().width() / 2, header().height() - 2);
    EXPECT_NEAR(middle.alpha(), expected.alpha(), 2);
    EXPECT_EQ(image.pixelColor(1, 1).alpha(), 0) << "the corner is cut";
    EXPECT_EQ(image.pixelColor(header().width() - 2, 1).alpha(), 0);
    EXPECT_NEAR(image.pixelColor(1, header().height() - 1).alpha(), expected.alpha(), 2)
        << "the lower corners stay square";

    auto* scope = find<QPushButton>(QStringLiteral("scope"));
    ASSERT_NE(scope, nullptr);
    // Kept to compare with at the end, when a different menu is open.
    const QString closed = scope->styleSheet();
    view_->record().open_menu = CommandMenuKind::Scope;
    header().refresh();
    const QString muted =
        design::kit::kit_color(context_.globals(), "muted.background").name(QColor::HexArgb);
    EXPECT_TRUE(scope->styleSheet().contains(muted)) << scope->styleSheet().toStdString();
    view_->record().open_menu = CommandMenuKind::App;
    header().refresh();
    // Another open menu must not colour the scope button: the style has to match the closed one
    // exactly, which also shows that the muted colour is taken off again.
    EXPECT_EQ(scope->styleSheet(), closed);
}

}  // namespace
}  // namespace vorlamen::command
