/*
 * Drives the command window's list view against a fake host and fixed clocks, then checks which
 * rows it builds and paints, where they sit, what clicks do and which blocks stand in for an empty
 * list. Apart from one test that lays its own view beside a card, the list tests start from
 * `show`, which fills the shared window state, rebuilds the rows through the host and refreshes a
 * new view. Later changes to that state follow the same order: change the window, rebuild if the
 * entries or the scope changed, refresh, and only then read the view or grab its pixels. The other
 * tests call the row text helpers and the countdown ring directly, without a list.
 */
#include "command/list/list_view.h"

#include <QBuffer>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "../../design/design_fixture.h"
#include "base/i18n/translate.h"
#include "command/entries/testing/plain_entries.h"
#include "command/list/row_codes.h"
#include "command/list_math/list_values.h"
#include "design/kit/theme_set.h"
#include "design/layout_roles.h"
#include "design/palette.h"
#include "tests/command/fake_list_host.h"

namespace vorlamen::command {
namespace {

using namespace std::chrono_literals;
using testing::FakeListHost;

// The wall clock handed to the view and to the countdown texts. Being fixed, it keeps "Goes in 30
// days" and the like independent of the day the tests run.
constexpr std::int64_t now_ms = 1'750'000'000'000;

// Holds the window state, the fake host and the view under test. The window is the state shared by
// all three: the host rebuilds its layout, the view reads and scrolls it, and the tests both set
// and inspect it.
class ListViewTest : public design::testing::DesignTest {
  protected:
    // Replaces any earlier view, so a test may call it repeatedly, but `window_` carries over
    // between calls: a search, notices or row codes set before are not reset here. Entries and
    // scope go in before the rebuild because the rows are derived from them, and the refresh comes
    // last, once the view has its clocks and size.
    void show(std::vector<testing::PlainEntry> plain, ListScope scope = ListScope::Mine) {
        list_ = testing::entry_list_of(plain);
        window_.entries = list_;
        window_.scope = scope;
        host_.rebuild_list();
        view_ = std::make_unique<CommandListView>(context_.globals(), window_, host_);
        // The first clock is the scheduler's, which a test can advance and which code expiries are
        // measured on; the second is the wall time in milliseconds.
        view_->set_clocks([this] { return scheduler_.now(); }, [] { return now_ms; });
        // The pixel positions in the tests rest on this size. At 540 high with the first row at
        // 112, ten rows are at least partly visible at the top: (540 - 112) / 44 is 9.7.
        view_->resize(800, 540);
        view_->show();
        view_->refresh();
    }
    // Renders the viewport alone, so image coordinates are the ones `row_rect` and `code_rect`
    // give. The black fill gives translucent paint a known ground, which makes two grabs
    // comparable pixel by pixel. Painting also updates what `painted_rows` and `rings_painted`
    // report, which is why some tests call it and drop the image.
    QImage grab() {
        QImage image(view_->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        view_->viewport()->render(&image);
        return image;
    }
    static std::vector<testing::PlainEntry> many(std::size_t n) {
        std::vector<testing::PlainEntry> plain;
        plain.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            // Counting from 1'000'000 gives the titles equally many digits, so alphabetical order
            // and index order agree: "item 1000002" is entry 2.
            plain.push_back(testing::plain_entry("item " + std::to_string(1'000'000 + i)));
        }
        return plain;
    }

    CommandWindow window_;
    FakeListHost host_{window_, context_};
    std::shared_ptr<const EntryList> list_;
    // Declared last and so destroyed first, while the window and the host it was built from still
    // exist.
    std::unique_ptr<CommandListView> view_;
};

// Row `i` starts at 112 + 44 * `i`, so positions can be worked out without laying out each row.
// The list is far taller than the band that is built, and the test pins the exact bounds of both
// bands.
TEST_F(ListViewTest, HundredThousandRowsBuildOnlyTheBand) {
    show(many(100'000));
    EXPECT_EQ(view_->objectName(), QStringLiteral("rows"));
    EXPECT_EQ(window_.list_layout.content_height(), 4'400'308.0);
    // A scroll bar's maximum is the furthest offset of the viewport's top, hence the content
    // height less one viewport.
    EXPECT_EQ(view_->verticalScrollBar()->maximum(), 4'400'308 - 540);
    view_->verticalScrollBar()->setValue(2'200'000);
    EXPECT_EQ(window_.list_scroll.offset, 2'200'000.0);
    // Ranges exclude their end. Row 49'997 is the first in view, as (2'200'000 - 112) / 44 is
    // 49'997.45, and row 50'009 the last, as 2'200'428 / 44 is 50'009.7. The built band adds eight
    // rows on either side, giving 49'989 to 50'018.
    EXPECT_EQ(view_->built_rows(), (VisibleRange{49'989, 50'018}));
    (void)grab();
    EXPECT_EQ(view_->painted_rows(), (VisibleRange{49'997, 50'010}));
    // This comes to -20: the first painted row is cut by the viewport's top edge, and its
    // rectangle is still reported whole.
    EXPECT_EQ(view_->row_rect(49'997).top(), 112 + 49'997 * 44 - 2'200'000);
    // The end shows the last entry and both actions.
    view_->verticalScrollBar()->setValue(view_->verticalScrollBar()->maximum());
    (void)grab();
    // Entries take rows 0 to 99'999 and the two actions rows 100'000 and 100'001, so the excluded
    // end is 100'002.
    EXPECT_EQ(view_->painted_rows().end, 100'002u);
    EXPECT_TRUE(view_->painted_rows().contains(99'999));
}

// A card or bar that covers the list's foot (the spare-keys card, a banner, an opaque window's
// bar) has no row drawn beneath it; one that does not cover leaves the rows under it.
TEST_F(ListViewTest, NoRowIsDrawnUnderACoveringSibling) {
    list_ = testing::entry_list_of(many(30));
    window_.entries = list_;
    host_.rebuild_list();
    QWidget area;
    area.resize(800, 540);
    // `area` owns both the view and the card through Qt's parent link and, being a local, deletes
    // them before the fixture's window and host go. They have to be siblings for the card to count
    // as covering the list.
    auto* view = new CommandListView(context_.globals(), window_, host_, &area);
    view->set_clocks([this] { return scheduler_.now(); }, [] { return now_ms; });
    view->setGeometry(area.rect());
    auto* card = new QWidget(&area);
    // The card spans 380 to 490 and stops 50 px short of the view's bottom, so the test also
    // covers a card that floats above the edge.
    card->setGeometry(0, 380, 800, 110);
    area.show();
    view->refresh();
    // Looks for anything other than the black fill from `top` down. The viewport is rendered
    // without its siblings, so a hit comes from the list and not from the card.
    const auto drawn_below = [&](int top) {
        QImage image(view->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        view->viewport()->render(&image);
        for (int y = top; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixel(x, y) != QColor(Qt::black).rgb()) {
                    return true;
                }
            }
        }
        return false;
    };
    // The card already overlaps the rows here, but until it is marked as covering, they are
    // painted beneath it as usual.
    EXPECT_TRUE(drawn_below(380));
    design::mark_covering(*card);
    // Measured from the card's top to the view's bottom, 540 - 380, not by the card's own height
    // of 110. The strip below the card therefore stays empty too.
    EXPECT_EQ(view->covered_foot(), 160);
    EXPECT_FALSE(drawn_below(380));
    // Rows between 300 and 380 are still drawn, so the painting stops at the card and is not
    // dropped altogether.
    EXPECT_TRUE(drawn_below(300));
    // A hidden card covers nothing even though its mark stays set.
    card->hide();
    EXPECT_EQ(view->covered_foot(), 0);
    EXPECT_TRUE(drawn_below(380));
}

TEST_F(ListViewTest, SelectingScrollsTheView) {
    show(many(40));
    window_.selected_index = 7;
    move_selection(window_, host_, +1);
    view_->refresh();
    // Row 8 spans 112 + 8 * 44 = 464 to 508, which already fits in 540. The view scrolls all the
    // same: at 64 the row's bottom lies at 444, leaving 96 px below it.
    EXPECT_EQ(view_->verticalScrollBar()->value(), 64);
}

TEST_F(ListViewTest, ClicksSelectAndTheCodeButtonCopies) {
    std::vector<testing::PlainEntry> plain = many(5);
    plain[2].fields.time_based_code = true;
    show(plain);
    const ListEntry& coded = (*list_)[2];
    // Put in directly instead of through a reader. The code has 10 s left on the scheduler's
    // clock, which this test does not advance, so it stays valid throughout.
    window_.row_codes[coded.id] =
        RowCode{vault::SecretString("123456"), scheduler_.now() + 10s, 30};
    (void)grab();
    const std::optional<QRect> code = view_->code_rect(2);
    ASSERT_TRUE(code.has_value());
    QTest::mouseClick(view_->viewport(), Qt::LeftButton, {}, code->center());
    // The one recorded call is the copy: the press on the button must not reach the row as a click
    // as well.
    EXPECT_EQ(host_.recorded.calls, (std::vector<std::string>{"code item 1000002"}));
    EXPECT_EQ(window_.selected_index, 0u) << "the code button never selects";
    QTest::mouseClick(view_->viewport(), Qt::LeftButton, {}, view_->row_rect(3).center());
    EXPECT_EQ(window_.selected_index, 3u);
    QTest::mouseClick(view_->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      view_->row_rect(1).center());
    // Row 3 was selected by the plain click before, and the Control click on row 1 adds to it,
    // which makes two.
    EXPECT_EQ(window_.multi_selection.size(), 2u);
    QTest::mouseDClick(view_->viewport(), Qt::LeftButton, {}, view_->row_rect(4).center());
    EXPECT_EQ(host_.recorded.calls.back(), "fill item 1000004");
    // A click between rows (on a header) selects nothing.
    const std::size_t before = window_.selected_index;
    // Rows start at 112 and nothing is scrolled, so a point at y = 90 lies above the first of
    // them.
    QTest::mouseClick(view_->viewport(), Qt::LeftButton, {}, QPoint(100, 90));
    EXPECT_EQ(window_.selected_index, before);
}

// Reading a code is work done per row, so with 2'000 coded entries only the built band may ask for
// one.
TEST_F(ListViewTest, OnlyTheBandReadsCodes) {
    std::vector<testing::PlainEntry> plain = many(2'000);
    for (auto& entry : plain) {
        entry.fields.time_based_code = true;
    }
    show(plain);
    std::vector<std::string> read;
    // Notes the title of each item it is asked for, so the test sees which rows were read and in
    // what order. Codes last 10 s, and the clock stands still here.
    const ReadCurrentCode reader = [&](const vault::ItemId& id) -> std::optional<CurrentCode> {
        read.emplace_back((*list_)[*list_->index_of(id)].title);
        return CurrentCode{vault::SecretString("123456"), 10, 30};
    };
    renew_row_codes(window_, view_->band_code_entries(), scheduler_.now(), reader);
    // The viewport and eight rows below: rows 0 to 17 of the section.
    EXPECT_EQ(read.size(), view_->built_rows().end);
    EXPECT_EQ(read.front(), "item 1000000");
    // Scrolling down reads the new band's rows once; back again before expiry reads nothing.
    view_->verticalScrollBar()->setValue(44 * 100);
    read.clear();
    renew_row_codes(window_, view_->band_code_entries(), scheduler_.now(), reader);
    // At offset 4'400, rows 97 to 109 are in view and the band is 89 to 117. None of these 29 rows
    // was in the first band of 0 to 17, so each needs a read.
    EXPECT_EQ(read.size(), view_->built_rows().end - view_->built_rows().first);
    read.clear();
    renew_row_codes(window_, view_->band_code_entries(), scheduler_.now(), reader);
    EXPECT_TRUE(read.empty());
    // Only painted rows work out their rings.
    (void)grab();
    // The ring count equals the 13 rows in view, not the 29 that are built.
    EXPECT_EQ(view_->rings_painted(), view_->painted_rows().end - view_->painted_rows().first);
}

// The codes are repainted by a partial update of their boxes. The test compares that with a grab
// of the whole viewport, so a button that paints outside its box, or depends on something drawn
// outside it, shows up as a difference.
TEST_F(ListViewTest, ATickRepaintsOnlyTheCodeButtonsAndMatchesAFullPaint) {
    std::vector<testing::PlainEntry> plain = many(30);
    for (auto& entry : plain) {
        entry.fields.time_based_code = true;
        entry.detail = "someone@example.com";
    }
    plain[3].tags = {"work"};
    show(plain);
    std::string code = "123456";
    const ReadCurrentCode reader = [&code](const vault::ItemId&) -> std::optional<CurrentCode> {
        // With zero seconds left a code is due again at once, so the next `renew_row_codes` picks
        // up the changed `code` without waiting out a period.
        return CurrentCode{vault::SecretString(code), 0, 30};
    };
    renew_row_codes(window_, view_->band_code_entries(), scheduler_.now(), reader);
    const QImage before = grab();
    // Row 0 is selected, so its button sits on the highlight.
    const QRegion region = view_->code_rows_region();
    ASSERT_FALSE(region.isEmpty());
    for (const QRect& box : region) {
        EXPECT_LT(box.width(), 200) << "only the buttons, never whole rows";
    }
    code = "654321";
    scheduler_.advance(1s);
    renew_row_codes(window_, view_->band_code_entries(), scheduler_.now(), reader);
    EXPECT_EQ(view_->code_rows_region(), region) << "a new code of the same length keeps its box";
    // As the backing store does: the region cleared, then painted.
    QImage partial = before;
    {
        // The painter has its own scope so that it has finished with `partial` before the viewport
        // renders into the same image. Clearing to black matches the ground in `grab`; without it,
        // translucent parts would blend over the old code.
        QPainter clear(&partial);
        for (const QRect& box : region) {
            clear.fillRect(box, Qt::black);
        }
    }
    // Qt places the region's top left corner at the offset given, so passing that same corner
    // keeps each pixel at its own place.
    view_->viewport()->render(&partial, region.boundingRect().topLeft(), region);
    const QImage full = grab();
    // Shows that the new code changed the picture at all; otherwise the comparison below would
    // pass even if nothing had been repainted.
    EXPECT_NE(full, before);
    EXPECT_EQ(partial, full);
}

TEST_F(ListViewTest, TheEmptyStates) {
    // An empty `block` or a null `text` means that the case leaves that part unchecked.
    struct Row {
        const char* name;
        bool entries;
        ListScope scope;
        const char* search;
        std::string block;
        const char* text;
    };
    const Row rows[] = {
        {"no items", false, ListScope::All, "", "", "No items yet."},
        {"no results", true, ListScope::All, "zzzz", "empty", "Nothing found."},
        {"trash", false, ListScope::Trash, "", "trash-empty", nullptr},
        {"trash with a query", false, ListScope::Trash, "x", "empty", "No items yet."},
        {"archive", false, ListScope::Archived, "", "archive-empty", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        show(row.entries ? many(3) : std::vector<testing::PlainEntry>{}, row.scope);
        // Called even for an empty search: the window is shared by the cases, and the "zzzz" of
        // one would otherwise filter the next.
        on_search_input(window_, host_, QString::fromUtf8(row.search));
        view_->refresh();
        const std::vector<std::string> blocks = view_->shown_blocks();
        if (!row.block.empty()) {
            ASSERT_FALSE(blocks.empty());
            // The last block is the one compared, so a case does not depend on what may be shown
            // before it. A trash searched with a query uses the general block instead of its own.
            EXPECT_EQ(blocks.back(), row.block);
        }
        if (row.text != nullptr) {
            EXPECT_EQ(view_->empty_text(), QString::fromUtf8(row.text));
        }
    }
}

TEST_F(ListViewTest, NothingSharedAndTheFirstPull) {
    show(many(3), ListScope::SharedWithMe);
    EXPECT_EQ(view_->shown_blocks(), (std::vector<std::string>{"nothing-shared-with-me"}));
    on_search_input(window_, host_, QStringLiteral("x"));
    view_->refresh();
    // With a query the scope's own block must give way; either no block or the general one is
    // accepted.
    EXPECT_TRUE(view_->shown_blocks().empty() || view_->shown_blocks().back() == "empty");
    window_.first_pull = true;
    on_search_input(window_, host_, QString());
    view_->refresh();
    const std::vector<std::string> pull = view_->shown_blocks();
    // One header and six placeholder rows, numbered 0 to 5.
    ASSERT_EQ(pull.size(), 7u);
    EXPECT_EQ(pull[0], "first-pull");
    EXPECT_EQ(pull[6], "first-pull-row:5");
    // With entry rows listed the header is left out; the trash never shows the skeleton.
    window_.scope = ListScope::Mine;
    host_.rebuild_list();
    view_->refresh();
    EXPECT_EQ(view_->shown_blocks().front(), "first-pull-row:0");
    // `first_pull` is still set here, so it is the trash scope alone that removes the placeholder
    // rows.
    window_.scope = ListScope::Trash;
    host_.rebuild_list();
    view_->refresh();
    EXPECT_EQ(view_->shown_blocks(), (std::vector<std::string>{"trash-empty"}));
}

TEST_F(ListViewTest, ThePageNamesItsSiteWhenNothingMatches) {
    show({}, ListScope::All);
    PageContext page;
    page.rp_id = "example.com";
    view_->set_page_context(page);
    EXPECT_EQ(view_->empty_text(), QStringLiteral("No passkey for example.com"));
    // `rp_id` stays set, so this also fixes the precedence: a page asking for a code is named as
    // such even when it has a passkey id.
    page.code = true;
    view_->set_page_context(page);
    EXPECT_EQ(view_->empty_text(), QStringLiteral("No verification code for example.com"));
}

// The first argument is when the item was trashed, the second the current time. An item stays 30
// days and the part of a day left over is dropped: after 28.5 days 1.5 remain, which counts as one
// and reads "tomorrow", while a millisecond past 29 days leaves less than one and reads "today".
TEST(RowTexts, TrashCountdown) {
    constexpr std::int64_t day = 86'400'000;
    EXPECT_EQ(trash_countdown_text(now_ms, now_ms), QStringLiteral("Goes in 30 days"));
    EXPECT_EQ(trash_countdown_text(now_ms - 29 * day - 1, now_ms), QStringLiteral("Goes today"));
    EXPECT_EQ(trash_countdown_text(now_ms - 31 * day, now_ms), QStringLiteral("Goes today"));
    EXPECT_EQ(trash_countdown_text(now_ms - 28 * day - day / 2, now_ms),
              QStringLiteral("Goes tomorrow"));
    // A trashing time ahead of the clock, as from a device whose clock runs fast, simply counts
    // further: 30 + 2 days.
    EXPECT_EQ(trash_countdown_text(now_ms + 2 * day, now_ms), QStringLiteral("Goes in 32 days"));
    // The ends of the 64-bit range would overflow a plain subtraction or the addition of 30 days,
    // so the text must come from guarded arithmetic. At the upper end only the presence of a text
    // is checked.
    EXPECT_EQ(trash_countdown_text(std::numeric_limits<std::int64_t>::min(), now_ms),
              QStringLiteral("Goes today"));
    EXPECT_FALSE(trash_countdown_text(std::numeric_limits<std::int64_t>::max(), 0).isEmpty());
}

TEST(RowTexts, OneLineAndHighlights) {
    // The three bytes are U+2028, the Unicode line separator, which breaks a line just as "\n"
    // does. The literal is split because "d" would otherwise be read as another hex digit of the
    // escape.
    EXPECT_EQ(one_line("a\nb\tc\xE2\x80\xA8"
                       "d"),
              QStringLiteral("a b c d"));
    // Markup in a title stays literal text.
    EXPECT_EQ(one_line("<b>x</b>"), QStringLiteral("<b>x</b>"));
    MatchHighlight highlight;
    highlight.text = vault::SecretString("caf\xC3\xA9 bar");
    // Ranges count UTF-8 bytes with an excluded end, while the formats count UTF-16 units. As "é"
    // takes two bytes but one unit, bytes [7,9) become start 6, length 2.
    highlight.ranges = {{0, 3}, {2, 5}, {7, 9}, {4, 20}, {4, 5}};
    const StyledText styled = highlighted_text("caf\xC3\xA9 bar", &highlight, Qt::white);
    EXPECT_EQ(styled.text, QStringLiteral("café bar"));
    // [0,3) and [2,5) merge to "café"; [4,5) starts inside "é", [4,20) runs past the end.
    ASSERT_EQ(styled.formats.size(), 2);
    EXPECT_EQ(styled.formats[0].start, 0);
    EXPECT_EQ(styled.formats[0].length, 4);
    EXPECT_EQ(styled.formats[0].format.fontWeight(), 600);
    EXPECT_EQ(styled.formats[1].start, 6);
    EXPECT_EQ(styled.formats[1].length, 2);
    // A highlight on other bytes leaves the text plain.
    EXPECT_TRUE(highlighted_text("cafe bar", &highlight, Qt::white).formats.isEmpty());
    EXPECT_TRUE(highlighted_text("x", nullptr, Qt::white).formats.isEmpty());
}

// A highlight belongs to the line whose text equals its own. The same entry is therefore tried
// with a match on either line, and once with a match whose text fits neither.
TEST(RowTexts, DetailLinesShowDetailAndDigitsEachWithItsOwnMatches) {
    MatchHighlight on_detail;
    on_detail.text = vault::SecretString("Nubank");
    on_detail.ranges = {{0, 3}};
    MatchHighlight on_digits;
    on_digits.text = vault::SecretString("\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2 4242");
    // Each bullet is three bytes, so the four take bytes 0 to 11, the space is 12, and [13,15)
    // marks the first "42".
    on_digits.ranges = {{13, 15}};
    struct Case {
        const char* name;
        std::string detail;
        std::string digits;
        const MatchHighlight* highlight;
        bool shown;
        QString detail_text;
        int detail_matches;
        QString digits_text;
        int digits_matches;
    };
    // The bullets and digits as UTF-16, to compare with the byte string above.
    const QString bullets = QStringLiteral("\u2022\u2022\u2022\u2022 4242");
    const Case cases[] = {
        {"neither", "", "", nullptr, false, {}, 0, {}, 0},
        {"detail only", "Nubank", "", nullptr, true, QStringLiteral("Nubank"), 0, {}, 0},
        {"digits only", "", std::string(on_digits.text.view()), nullptr, true, {}, 0, bullets, 0},
        {"both, match on the detail", "Nubank", std::string(on_digits.text.view()), &on_detail,
         true, QStringLiteral("Nubank"), 1, bullets, 0},
        {"both, match on the digits", "Nubank", std::string(on_digits.text.view()), &on_digits,
         true, QStringLiteral("Nubank"), 0, bullets, 1},
        {"a match on another text", "Nu", "", &on_detail, true, QStringLiteral("Nu"), 0, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListEntry entry;
        entry.detail = c.detail;
        entry.card_digits = c.digits;
        entry.detail_monospace = true;
        const std::optional<DetailLines> lines = entry_detail_lines(entry, c.highlight, Qt::white);
        ASSERT_EQ(lines.has_value(), c.shown);
        if (!lines) {
            continue;
        }
        EXPECT_TRUE(lines->detail_monospace);
        EXPECT_EQ(lines->detail.text, c.detail_text);
        EXPECT_EQ(lines->detail.formats.size(), c.detail_matches);
        EXPECT_EQ(lines->digits.text, c.digits_text);
        EXPECT_EQ(lines->digits.formats.size(), c.digits_matches);
    }
}

class RingTest : public design::testing::DesignTest {};

TEST_F(RingTest, PaintsThePartLeftEndingAtTheTop) {
    const QColor track(0x3A, 0x36, 0x33);
    const QColor ring(0xFF, 0xF0, 0x4B);
    const auto paint = [&](double fraction) {
        QImage image(14, 14, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter painter(&image);
        paint_countdown_ring(painter, QRectF(0, 0, 14, 14), fraction, track, ring);
        // Ended by hand so that no painter is active on the image when it is returned.
        painter.end();
        return image;
    };
    // 7.5 s of 30: the upper-left quarter in the ring colour, the upper right the track.
    const QImage quarter = paint(countdown_fraction(7'500'000'000, 30));
    // Points on the circle of radius 5.25 at 45° either side of the top.
    EXPECT_EQ(quarter.pixelColor(3, 3).rgb(), ring.rgb());
    EXPECT_EQ(quarter.pixelColor(10, 3).rgb(), track.rgb());
    EXPECT_EQ(quarter.pixelColor(10, 10).rgb(), track.rgb());
    const QImage expired = paint(countdown_fraction(0, 30));
    EXPECT_EQ(expired.pixelColor(3, 3).rgb(), track.rgb());
    // A period of zero has no ratio to take; the ring is then drawn full.
    const QImage full = paint(countdown_fraction(1'000'000'000, 0));
    EXPECT_EQ(full.pixelColor(10, 3).rgb(), ring.rgb());
    EXPECT_EQ(full.pixelColor(3, 10).rgb(), ring.rgb());
}

// A ring drawn with a cache must look like one stroked afresh, also at fractional scales and at
// positions between device pixels. The track is translucent, so an error in the kept coverage
// would show in the blend.
TEST_F(RingTest, KeptTracksDrawWhatAStrokeDraws) {
    const QColor track(0x3A, 0x36, 0x33, 0xC0);
    const QColor ring(0xFF, 0xF0, 0x4B);
    struct Case {
        double scale;
        QPointF at;
        double fraction;
    };
    const Case cases[] = {
        {1.0, {3, 5}, 0.0},       {1.0, {3.25, 5.5}, 0.4}, {1.5, {3, 5}, 0.7},
        {1.5, {3.2, 4.9}, 0.0},   {2.0, {3, 5}, 0.25},     {2.0, {3.5, 5.75}, 1.0},
        {1.25, {3.1, 5.3}, 0.55},
    };
    // One cache serves the cases in turn, so a track kept for one scale or position must not turn
    // up wrongly at another.
    RingTrackCache cache;
    const auto paint = [&](const Case& c, RingTrackCache* kept) {
        QImage image(int(24 * c.scale), int(24 * c.scale), QImage::Format_ARGB32_Premultiplied);
        // Set before the painter starts, so the ring is given in logical units and the scale
        // decides how many pixels it covers.
        image.setDevicePixelRatio(c.scale);
        image.fill(Qt::white);
        QPainter painter(&image);
        // Twice, so that the second ring comes from what the first kept.
        for (int i = 0; i < 2; ++i) {
            paint_countdown_ring(painter, QRectF(c.at, QSizeF(14, 14)), c.fraction, track, ring,
                                 kept);
        }
        painter.end();
        return image;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.scale << " at " << c.at.x() << ", " << c.at.y());
        const QImage stroked = paint(c, nullptr);
        const QImage blitted = paint(c, &cache);
        int worst = 0;
        for (int y = 0; y < stroked.height(); ++y) {
            for (int x = 0; x < stroked.width(); ++x) {
                const QRgb a = stroked.pixel(x, y);
                const QRgb b = blitted.pixel(x, y);
                // Keeps the largest difference in a colour channel over the whole image. Alpha is
                // left out, as the white ground is opaque.
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)),
                                  std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
            }
        }
        // Blending the kept coverage may round once more than the stroke.
        EXPECT_LE(worst, 2);
    }
}

// Whether some pixel of `image` inside `box` has exactly the colour `color`.
bool holds_color(const QImage& image, const QRect& box, const QColor& color) {
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            // A box may reach past the image, as a row cut by the viewport's edge does, so pixels
            // outside are skipped. `rgb()` ignores alpha, and the match is exact: a colour seen
            // only in blended edges does not count.
            if (image.rect().contains(x, y) && image.pixelColor(x, y).rgb() == color.rgb()) {
                return true;
            }
        }
    }
    return false;
}

TEST_F(ListViewTest, RowsShowCodesCountdownsAndMarks) {
    std::vector<testing::PlainEntry> plain = many(4);
    plain[0].fields.time_based_code = true;
    plain[1].fields.trashed = true;
    plain[1].fields.trashed_at = now_ms;
    plain[1].fields.owner_deleted = true;
    show(plain, ListScope::Mine);
    window_.row_codes[(*list_)[0].id] =
        RowCode{vault::SecretString("123456"), scheduler_.now() + 10s, 30};
    window_.copied = CopiedMark{CopiedMark::What::Field, (*list_)[3].id};
    // The label depends on both the item and the kind of copy: entry 0 keeps "Login" since the
    // mark names another item, and a copied code leaves entry 3 at "Login" too.
    EXPECT_EQ(entry_end_label(window_, (*list_)[3]), QStringLiteral("Copied"));
    EXPECT_EQ(entry_end_label(window_, (*list_)[0]), QStringLiteral("Login"));
    window_.copied = CopiedMark{CopiedMark::What::Code, (*list_)[3].id};
    EXPECT_EQ(entry_end_label(window_, (*list_)[3]), QStringLiteral("Login"));
    // The code row: its button holds the ring's colour, the others have none.
    QImage image = grab();
    ASSERT_TRUE(view_->code_rect(0).has_value());
    EXPECT_FALSE(view_->code_rect(1).has_value());
    EXPECT_TRUE(
        holds_color(image, *view_->code_rect(0), design::palette::palette(context_.globals()).key));
    // In the trash, the owner's deleted account shows in the warning colour.
    window_.scope = ListScope::Trash;
    host_.rebuild_list();
    view_->refresh();
    image = grab();
    const QColor warning = design::kit::kit_color(context_.globals(), "warning.background");
    EXPECT_TRUE(holds_color(image, view_->row_rect(0), warning));
    // With the right 300 px cut off the colour is gone, so the mark sits at the row's end and the
    // rest of the row is not tinted.
    EXPECT_FALSE(holds_color(image, view_->row_rect(0).adjusted(0, 0, -300, 0), warning));
}

// The block's height is measured from its widgets and written to the window, from where it enters
// the layout and moves the rows. The test follows it along that path and back to zero.
TEST_F(ListViewTest, HomeNoticesFillTheBlockAboveTheRows) {
    show(many(40), ListScope::All);
    const int plain_first_row = view_->row_rect(0).top();
    // What the rebuild makes of the globals; set here directly.
    window_.notices = {
        {Notice::Recovery{"2026-01-08T00:00:00Z"}},
        {Notice::SpaceInvitation{"ana@example.com", "Home"}},
        {Notice::BackupAsked{"dora@example.com", "Dora", {}}},
    };
    view_->refresh();
    QWidget* block = view_->notice_block();
    // Asks about visibility relative to the view, so a hidden ancestor would not affect the
    // answer.
    ASSERT_TRUE(block->isVisibleTo(view_.get()));
    // Only the home notices get bars, numbered among themselves.
    EXPECT_NE(block->findChild<QWidget*>(QStringLiteral("home-notice0")), nullptr);
    EXPECT_NE(block->findChild<QWidget*>(QStringLiteral("home-notice1")), nullptr);
    EXPECT_EQ(block->findChild<QWidget*>(QStringLiteral("home-notice2")), nullptr);
    const double height = window_.list_scroll.notice_height;
    // Two 44 px bars, the 4 px gap and the 8 px bottom padding.
    EXPECT_GE(height, 44 * 2 + 4 + 8);
    EXPECT_EQ(block->geometry(), QRect(12, 80, 800 - 24, static_cast<int>(height)));
    EXPECT_EQ(window_.list_layout.notice_height(), height);
    // The first row moves down by the block; scrolling moves the block with the rows.
    const int first_row = view_->row_rect(0).top();
    EXPECT_EQ(first_row, plain_first_row + static_cast<int>(height));
    view_->verticalScrollBar()->setValue(30);
    EXPECT_EQ(block->y(), 50);
    EXPECT_EQ(view_->row_rect(0).top(), first_row - 30);

    // A search empties the notices: the block goes and the rows move back up.
    window_.notices.clear();
    // Back at the top, so that the row's position can be compared with the one measured before the
    // notices.
    view_->verticalScrollBar()->setValue(0);
    view_->refresh();
    // `block` is still the same widget: the view hides it when there are no notices and does not
    // delete it.
    EXPECT_FALSE(block->isVisibleTo(view_.get()));
    EXPECT_EQ(window_.list_scroll.notice_height, 0.0);
    EXPECT_EQ(view_->row_rect(0).top(), plain_first_row);
}

// A solid square PNG of `color`, as a stored site icon holds it.
std::shared_ptr<const IconImage> png_icon(const QColor& color, QSize size = QSize(32, 32)) {
    QImage image(size, QImage::Format_RGBA8888);
    image.fill(color);
    QByteArray png;
    QBuffer buffer(&png);
    // The PNG writer needs an open device; the bytes land in `png`, which the icon is then filled
    // from.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return std::make_shared<const IconImage>(
        IconImage{IconImage::Format::Png, vault::Bytes(png.begin(), png.end())});
}

std::shared_ptr<const IconImage> svg_icon(const std::string& svg) {
    return std::make_shared<const IconImage>(
        IconImage{IconImage::Format::Svg, vault::Bytes(svg.begin(), svg.end())});
}

TEST_F(ListViewTest, RowsDrawTheirOwnSiteIconsAfterEveryRebuild) {
    const QColor red(220, 20, 30);
    const QColor blue(20, 40, 210);
    const QColor green(10, 170, 60);
    std::vector<testing::PlainEntry> plain = many(5);
    plain[0].fields.icon = png_icon(red);
    // Three distinct solid colours let a pixel tell which entry's icon a row has drawn. The SVG's
    // #0aaa3c is the same colour as `green`.
    plain[1].fields.icon = png_icon(blue);
    plain[2].fields.icon =
        svg_icon(R"(<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32">)"
                 R"(<rect width="32" height="32" fill="#0aaa3c"/></svg>)");
    // Not drawn: an image past the decoder's bounds, an SVG that reaches outside itself.
    plain[3].fields.icon = png_icon(red, QSize(3000, 8));
    plain[4].fields.icon = svg_icon(
        R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink">)"
        R"(<image xlink:href="https://tracker.example/a.png" width="9" height="9"/>)"
        R"(<rect width="32" height="32" fill="#dc141e"/></svg>)");
    show(plain);
    struct Row {
        std::size_t row;
        std::optional<QColor> color;
    };
    // Looks for all three colours in the left part of a row, so a row showing another entry's icon
    // fails as surely as one showing none.
    const auto check = [&](std::initializer_list<Row> rows) {
        const QImage image = grab();
        for (const Row& row : rows) {
            const QRect icon_box = view_->row_rect(row.row).adjusted(0, 0, -700, 0);
            for (const QColor& color : {red, blue, green}) {
                EXPECT_EQ(holds_color(image, icon_box, color), row.color == color)
                    << "row " << row.row << " colour " << color.name().toStdString();
            }
        }
    };
    check({{0, red}, {1, blue}, {2, green}, {3, std::nullopt}, {4, std::nullopt}});

    // A new order on the same view (a filter, a reload): each row shows its new entry's icon.
    std::vector<testing::PlainEntry> reordered{plain[1], plain[3], plain[0]};
    // The entry whose oversized image was not drawn now has a usable one, and the earlier refusal
    // must not keep it from showing.
    reordered[1].fields.icon = png_icon(green);
    list_ = testing::entry_list_of(reordered);
    window_.entries = list_;
    host_.rebuild_list();
    view_->refresh();
    check({{0, blue}, {1, green}, {2, red}});

    // An icon gone from an entry leaves its row without one.
    reordered[0].fields.icon = nullptr;
    list_ = testing::entry_list_of(reordered);
    window_.entries = list_;
    host_.rebuild_list();
    view_->refresh();
    check({{0, std::nullopt}, {1, green}, {2, red}});
}

}  // namespace
}  // namespace vorlamen::command
