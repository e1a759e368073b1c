/*
 * Checks the pixel arithmetic of a list made of sections, each a header followed by rows of 44 px,
 * with optional blocks above and below them. A LayoutInput goes into lay_out once, and the readers
 * (heights, row tops, hit tests, scroll offsets) then answer from that result. At 16 px to the rem
 * the first header starts at 80 px and takes 32, a later one takes 36, and 72 px close the list.
 * So row i of the first section starts at 112 + 44 * i, which most expected numbers here build on.
 */
#include "command/list_math/list_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace vorlamen::command {
namespace {

// 100,000 rows in one section, then the two Actions rows, at 16 px to the rem: the list the
// window shows for the scope Mine with nothing to review.
struct MineLayout {
    std::vector<std::uint32_t> rows{100'000, 2};
    ListLayout layout;
    // The constructor lays the list out at once, so a MineLayout can be read as soon as it exists.
    explicit MineLayout(double notices = 0.0, bool nothing_shared = false) {
        LayoutInput input;
        input.notice_block_px = notices;
        input.nothing_shared = nothing_shared;
        input.section_rows = rows;
        layout.lay_out(input);
    }
};

constexpr double viewport = 540.0;

TEST(ListLayout, HundredThousandRowsHaveTheirExactHeight) {
    const MineLayout mine;
    // In order: the space on top, the first header, 100,000 rows of 44 px, the second header with
    // its 4 px of padding, two rows, the space below.
    EXPECT_EQ(mine.layout.content_height(), 80.0 + 32 + 4'400'000 + 4 + 32 + 88 + 72);
    EXPECT_EQ(mine.layout.content_height(), 4'400'308.0);
    EXPECT_EQ(mine.layout.row_count(), 100'002u);
    EXPECT_EQ(mine.layout.max_offset(viewport), 4'400'308.0 - viewport);
}

TEST(ListLayout, BuildsTheBandAndPaintsTheViewport) {
    const MineLayout mine;
    // The band reaches eight rows past the painted ones on both sides: 49,997 - 8 and 50,010 + 8.
    // Ranges are half-open, so end is the first row left out.
    EXPECT_EQ(mine.layout.band(2'200'000, viewport), (VisibleRange{49'989, 50'018}));
    const VisibleRange painted = mine.layout.visible(2'200'000, viewport);
    // Row 49,997 starts at 112 + 2,199,868 = 2,199,980 and is cut by the top edge; row 50,010
    // starts at 2,200,552, below the foot at 2,200,540.
    EXPECT_EQ(painted, (VisibleRange{49'997, 50'010}));
    // Every painted row meets the viewport; the ones just outside do not.
    EXPECT_LT(*mine.layout.row_top(painted.first), 2'200'000.0);
    EXPECT_GT(*mine.layout.row_top(painted.first) + 44, 2'200'000.0);
    EXPECT_LT(*mine.layout.row_top(painted.end - 1), 2'200'540.0);
    EXPECT_GE(*mine.layout.row_top(painted.end), 2'200'540.0);
}

TEST(ListLayout, TheEndShowsTheLastRowAndBothActions) {
    const MineLayout mine;
    const double end = mine.layout.max_offset(viewport);
    const VisibleRange painted = mine.layout.visible(end, viewport);
    EXPECT_EQ(painted.end, 100'002u);
    EXPECT_TRUE(painted.contains(99'999));
    EXPECT_TRUE(painted.contains(100'000));
    EXPECT_TRUE(painted.contains(100'001));
    // An offset past the end is the end.
    EXPECT_EQ(mine.layout.visible(end * 4, viewport), painted);
}

TEST(ListLayout, ScrollsToASelectedRowAndPagesByTheViewport) {
    const MineLayout mine;
    // Going down leaves 6 rem (96 px) under the row: row 8 ends at 112 + 9 * 44 = 508, and 508 +
    // 96 - 540 = 64. Row 6 ends at 420 and already fits, so the offset stays 0.
    EXPECT_EQ(mine.layout.scroll_to_row(8, 0, viewport), 64.0);
    EXPECT_EQ(mine.layout.scroll_to_row(7, 0, viewport), 20.0);
    EXPECT_EQ(mine.layout.scroll_to_row(6, 0, viewport), 0.0);
    // The first row goes to the very top, not to the 112 - 72 = 40 that the rule for going up
    // would give.
    EXPECT_EQ(mine.layout.scroll_to_row(0, 5000, viewport), 0.0);
    // Going back up keeps the row 4.5 rem below the top.
    EXPECT_EQ(mine.layout.scroll_to_row(10, 1000, viewport), 112.0 + 440 - 72);
    // A card over the viewport's foot taller than the 6 rem keeps the row above the card; a
    // lower one changes nothing.
    EXPECT_EQ(mine.layout.scroll_to_row(8, 0, viewport, 160), 64.0 + 160 - 96);
    EXPECT_EQ(mine.layout.scroll_to_row(8, 0, viewport, 50), 64.0);
    // A card height that is not a number counts as no card.
    EXPECT_EQ(mine.layout.scroll_to_row(8, 0, viewport, std::nan("")), 64.0);
    EXPECT_EQ(mine.layout.page_rows(viewport), 7u);
    // A viewport too small for a page still moves one row.
    EXPECT_EQ(mine.layout.page_rows(100), 1u);
    EXPECT_EQ(mine.layout.page_rows(std::nan("")), 1u);
    // The last row: the largest offset at most.
    EXPECT_EQ(mine.layout.scroll_to_row(100'001, 0, viewport), mine.layout.max_offset(viewport));
    // 100,002 is one past the last index, so the current offset comes back unchanged.
    EXPECT_EQ(mine.layout.scroll_to_row(100'002, 30, viewport), 30.0);
}

TEST(ListLayout, ANoticeBlockShiftsEveryReader) {
    const MineLayout plain;
    const MineLayout notices(120.0);
    EXPECT_EQ(notices.layout.content_height(), plain.layout.content_height() + 120);
    EXPECT_EQ(*notices.layout.row_top(0), *plain.layout.row_top(0) + 120);
    // The offset moves by the same 120 px as the rows, so the band holds the same rows.
    EXPECT_EQ(notices.layout.band(2'200'120, viewport), plain.layout.band(2'200'000, viewport));
    EXPECT_EQ(notices.layout.scroll_to_row(8, 0, viewport), 64.0 + 120);
    EXPECT_EQ(notices.layout.row_at(112 + 120 + 5), std::optional<std::size_t>(0));
    // At 117 px the first row would be hit without the notices; with them it starts only at 232.
    EXPECT_EQ(notices.layout.row_at(112 + 5), std::nullopt);
}

TEST(ListLayout, RowsBesideTheNothingSharedBlockAreHitWherePainted) {
    // The shared scope with nothing in it: the block, then the Actions header padded.
    const std::vector<std::uint32_t> rows{2};
    LayoutInput input;
    input.nothing_shared = true;
    input.section_rows = rows;
    ListLayout layout;
    layout.lay_out(input);
    EXPECT_EQ(layout.nothing_shared_top(), 80.0);
    EXPECT_EQ(layout.nothing_shared_height(), 52.0);
    // The first header takes 36 px here, not 32, because a block stands above it.
    EXPECT_EQ(layout.sections()[0].header_height, 36.0);
    EXPECT_EQ(*layout.row_top(0), 80.0 + 52 + 36);
    EXPECT_EQ(layout.row_at(80 + 52 + 36), std::optional<std::size_t>(0));
    // A row owns its top edge but not its foot: 168 + 44 = 212 already belongs to row 1, and 167
    // is still the header.
    EXPECT_EQ(layout.row_at(80 + 52 + 36 + 44), std::optional<std::size_t>(1));
    EXPECT_EQ(layout.row_at(80 + 52 + 35), std::nullopt);
    EXPECT_EQ(layout.content_height(), 80.0 + 52 + 36 + 88 + 72);
}

TEST(ListLayout, FirstPullAndBottomPadding) {
    const std::vector<std::uint32_t> rows{3};
    struct Row {
        const char* name;
        FirstPullBlock pull;
        bool notices;
        double height;
        double extra_rem;
    };
    // The 264 px of the skeleton are six rows of 44, with 36 more when it brings a header. Bottom
    // notices raise the last 72 px to 148, and those 76 px are the 4.75 rem the scrollbar gets.
    const Row cases[] = {
        {"plain", FirstPullBlock::None, false, 80 + 32 + 132 + 72, 0.0},
        {"bottom notice", FirstPullBlock::None, true, 80 + 32 + 132 + 148, 4.75},
        {"skeleton after rows", FirstPullBlock::Rows, false, 80 + 32 + 132 + 264 + 72, 0.0},
        {"skeleton with header", FirstPullBlock::HeaderAndRows, false,
         80 + 32 + 132 + 36 + 264 + 72, 0.0},
    };
    for (const Row& row : cases) {
        SCOPED_TRACE(row.name);
        LayoutInput input;
        input.section_rows = rows;
        input.first_pull = row.pull;
        input.bottom_notices = row.notices;
        ListLayout layout;
        layout.lay_out(input);
        EXPECT_EQ(layout.content_height(), row.height);
        EXPECT_EQ(layout.scrollbar_extra_rem(), row.extra_rem);
        // The place of the block is known even in the cases that show none: right after the last
        // row.
        EXPECT_EQ(layout.first_pull_top(), 80.0 + 32 + 132);
    }
}

TEST(ListLayout, BadLengthsFallBack) {
    const std::vector<std::uint32_t> rows{4, 0, 3};
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    // A rem that is zero, negative, not finite or absurdly large or small falls back to 16, and a
    // notice height of NaN counts as 0.
    for (const double rem : {0.0, -3.0, nan, inf, 1e300, 1e-300}) {
        LayoutInput input;
        input.rem_px = rem;
        input.notice_block_px = nan;
        input.section_rows = rows;
        ListLayout layout;
        layout.lay_out(input);
        EXPECT_EQ(layout.rem(), 16.0);
        // The empty middle section still takes its 36 px header.
        EXPECT_EQ(layout.content_height(), 80.0 + 32 + 176 + 36 + 36 + 132 + 72);
        // NaN goes to the start, while the infinities go to the end they point at.
        EXPECT_EQ(layout.clamp_offset(nan, 300), 0.0);
        EXPECT_EQ(layout.clamp_offset(-inf, 300), 0.0);
        EXPECT_EQ(layout.clamp_offset(inf, 300), layout.max_offset(300));
        // A zero viewport paints nothing but still builds the margins.
        EXPECT_TRUE(layout.visible(0, 0).empty());
        // The margin is measured in pixels, not rows: from 0 it reaches row 3, which starts at
        // 244, but not row 4, which starts at 360 behind two headers.
        EXPECT_EQ(layout.band(0, 0), (VisibleRange{0, 4}));
        EXPECT_EQ(layout.band(nan, nan), (VisibleRange{0, 4}));
    }
}

TEST(ListLayout, EmptySectionsMeetNothing) {
    const std::vector<std::uint32_t> rows{0, 0};
    LayoutInput input;
    input.section_rows = rows;
    ListLayout layout;
    layout.lay_out(input);
    EXPECT_TRUE(layout.band(0, 540).empty());
    EXPECT_EQ(layout.row_top(0), std::nullopt);
    // 120 px falls in the second header, which spans 112 to 148.
    EXPECT_EQ(layout.row_at(120), std::nullopt);
}

}  // namespace
}  // namespace vorlamen::command
