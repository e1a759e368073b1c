/*
 * Checks the small shared elements in two ways. Placeholder rows are examined as plain geometry,
 * without a widget, while buttons, switch rows and avatars are built from the fixture's context
 * and read back through their Qt properties, a simulated click or a rendered image. The builders
 * return raw pointers that the tests own, so each result goes into a `unique_ptr` or is deleted by
 * hand.
 */
#include "design/elements/small_elements.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QTest>

#include <vector>

#include "design/palette.h"
#include "design/switch.h"
#include "tests/design/design_fixture.h"

namespace vorlamen::settings {
namespace {

using design::testing::DesignTest;

TEST(Placeholders, WidthsRepeatEveryFourRows) {
    // The row index wraps modulo four: row 4 has the widths of row 0, and row 7 has those of row
    // 3.
    EXPECT_EQ(placeholder_widths(4), placeholder_widths(0));
    EXPECT_EQ(placeholder_widths(0), (std::pair<double, double>{132, 184}));
    EXPECT_EQ(placeholder_widths(7), (std::pair<double, double>{120, 196}));
    // Rows 0 and 4 are one full cycle apart, so for each of the seven kinds their bars must match
    // rectangle for rectangle.
    for (int kind = 0; kind <= 6; ++kind) {
        SCOPED_TRACE(kind);
        const PlaceholderRow first = placeholder_row(kind, 0, 480);
        const PlaceholderRow fifth = placeholder_row(kind, 4, 480);
        // Fatal on purpose: the loop below indexes both lists with the first one's size.
        ASSERT_EQ(first.bars.size(), fifth.bars.size());
        for (std::size_t i = 0; i < first.bars.size(); ++i) {
            EXPECT_EQ(first.bars[i].rect, fifth.bars[i].rect);
        }
        EXPECT_FALSE(first.top_border);
        // Row 0 has no line above it in any kind; from kinds 4 and 5 a line separates row 1 from
        // the row before it.
        EXPECT_EQ(placeholder_row(kind, 1, 480).top_border, kind == 4 || kind == 5);
        for (const PlaceholderBar& bar : first.bars) {
            EXPECT_GE(bar.rect.left(), 0);
            EXPECT_LE(bar.rect.right(), 480);
        }
    }
    // The share panel's rows: 12 px in, 10 px gaps, the last bar 8 px from the right.
    const PlaceholderRow share = placeholder_row(6, 0, 300);
    EXPECT_EQ(share.height, 40);
    EXPECT_EQ(share.bars.front().rect.left(), 12);
    // The second bar starts at 46: the 12 px inset, a first bar 24 px wide and one 10 px gap.
    EXPECT_EQ(share.bars[1].rect.left(), 12 + 24 + 10);
    EXPECT_EQ(share.bars.back().rect.right(), 292);
}

TEST_F(DesignTest, LoadingRowsAreOneWidgetEach) {
    const std::vector<QWidget*> rows = loading_rows(context_.globals(), 4, 5);
    EXPECT_EQ(rows.size(), 5U);
    for (QWidget* row : rows) {
        // A row without child widgets has to paint its bars itself, which keeps a long loading
        // list down to one widget per row.
        EXPECT_TRUE(row->findChildren<QWidget*>().isEmpty());
        EXPECT_EQ(row->height(), 44);
        // The rows come back without an owner, so the caller has to delete them or give them a
        // parent.
        delete row;
    }
}

TEST_F(DesignTest, AccentButtonPaintsInTheKeyColours) {
    std::unique_ptr<design::kit::Button> button(
        accent_button(context_.globals(), "restart-to-update", "Restart"));
    const design::palette::Palette& colors = design::palette::palette(context_.globals());
    EXPECT_EQ(button->objectName(), QStringLiteral("restart-to-update"));
    // Compared with the live palette and not with literal colours, so a change of theme values
    // does not break the test.
    EXPECT_EQ(button->colors().background, colors.key);
    EXPECT_EQ(button->colors().hover, colors.key_hover);
    EXPECT_EQ(button->colors().pressed, colors.key_active);
    EXPECT_EQ(button->colors().label, colors.key_foreground);
    EXPECT_EQ(button->current_background(), colors.key);
}

TEST_F(DesignTest, RuleRowHandsItsSetterAndTheNewValue) {
    std::vector<std::pair<RuleSetter, bool>> toggles;
    std::unique_ptr<QWidget> row(
        rule_switch_row(context_.globals(),
                        {true, "Members can invite", "Anyone in the space can add people.",
                         "rule-invite", false, true, &set_second_rule},
                        [&](RuleSetter setter, bool on) { toggles.emplace_back(setter, on); }));
    row->show();
    auto* toggle = row->findChild<design::SwitchView*>(QStringLiteral("rule-invite"));
    ASSERT_NE(toggle, nullptr);
    // The click is aimed at the middle of the track, because the switch widget may be larger than
    // the part that is drawn.
    QTest::mouseClick(toggle, Qt::LeftButton, {}, toggle->track_rect().center().toPoint());
    ASSERT_EQ(toggles.size(), 1U);
    EXPECT_EQ(toggles[0].first, &set_second_rule);
    EXPECT_TRUE(toggles[0].second);
    // Running the reported setter on zeroed flags shows what it touches: {0, 0, 0} becomes {0, 1,
    // 0}, so the row passed on the setter it was given and the neighbours stay as they were.
    SpacePolicyFlags flags{0, 0, 0};
    toggles[0].first(flags, toggles[0].second);
    EXPECT_EQ(flags, (SpacePolicyFlags{0, 1, 0}));
}

TEST_F(DesignTest, AvatarInitials) {
    std::unique_ptr<QWidget> plain(
        person_avatar(context_.globals(), "ana.lima@example.com", std::nullopt, std::nullopt, {}));
    EXPECT_EQ(plain->accessibleName(), QStringLiteral("A"));
    std::unique_ptr<QWidget> named(
        person_avatar(context_.globals(), "x@example.com", "Ana Lima", std::nullopt, {}));
    EXPECT_EQ(named->accessibleName(), QStringLiteral("AL"));
    std::unique_ptr<QWidget> blank(
        person_avatar(context_.globals(), "bia@example.com", "  ", std::nullopt, {}));
    EXPECT_EQ(blank->accessibleName(), QStringLiteral("B"));

    // Twice as wide as it is tall, so the avatar has to fit a picture that is not square into its
    // circle.
    QImage picture(100, 50, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    std::unique_ptr<QWidget> photo(
        person_avatar(context_.globals(), "c@example.com", std::nullopt, picture, {64, 20, 28}));
    QImage drawn(64, 64, QImage::Format_ARGB32);
    // Starting from full transparency makes an unpainted pixel recognisable by its zero alpha.
    drawn.fill(Qt::transparent);
    // `DrawChildren` alone leaves out the window background, which would otherwise fill the corner
    // that is checked below.
    photo->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(QColor(drawn.pixel(32, 32)), QColor(Qt::red));
    // Clipped to the circle: the corner stays clear.
    EXPECT_EQ(qAlpha(drawn.pixel(1, 1)), 0);
}

}  // namespace
}  // namespace vorlamen::settings
