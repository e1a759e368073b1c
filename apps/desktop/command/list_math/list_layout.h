#pragma once

// The geometry of the command window's list, in pixels of list content: every block with its
// height, so that the visible band, the content height, scrolling to a row, the page size, the
// painter and the scrollbar's extra length all read one model. Offsets are positive: 0 at the
// top, growing as the list scrolls down.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vorlamen::command {

// Heights and paddings in rem.
inline constexpr double list_top_rem = 5.0;
inline constexpr double list_row_rem = 2.75;
inline constexpr double list_header_rem = 2.0;
// The top padding a header takes after another block or section.
inline constexpr double list_header_pad_rem = 0.25;
// The nothing-shared block: a section label and one 20 px line of text.
inline constexpr double nothing_shared_rem = list_header_rem + 1.25;
inline constexpr std::size_t first_pull_rows = 6;
inline constexpr double list_bottom_rem = 4.5;
// When a bottom notice or the spare keys' status shows under the list.
inline constexpr double list_bottom_notices_rem = 9.25;
// Rows built beyond each edge of the viewport.
inline constexpr std::size_t band_margin_rows = 8;
// Where `scroll_to_row` keeps a row: this far below the top, above the bottom.
inline constexpr double keep_top_rem = 4.5;
inline constexpr double keep_bottom_rem = 6.0;
// The depth of the edge fade at the top, and at the bottom with each padding.
inline constexpr double fade_top_rem = 6.0;
inline constexpr double fade_bottom_rem = 6.0;
inline constexpr double fade_bottom_notices_rem = 10.75;

// The rem sizes and notice block taken as given; beyond them pixel sums of a long list would lose
// whole rows to rounding.
inline constexpr double min_rem_px = 1.0;
inline constexpr double max_rem_px = 256.0;
inline constexpr double max_notice_block_px = 1'000'000.0;

// A run of flat row indices [first, end); empty when first == end.
struct VisibleRange {
    std::size_t first = 0;
    std::size_t end = 0;
    [[nodiscard]] bool empty() const noexcept { return first >= end; }
    [[nodiscard]] bool contains(std::size_t row) const noexcept {
        return row >= first && row < end;
    }
    friend bool operator==(const VisibleRange&, const VisibleRange&) = default;
};

// What the first-pull block holds: nothing, the six skeleton rows, or the "Syncing…" header and
// the rows (when no section holds an entry row).
enum class FirstPullBlock : std::uint8_t { None, Rows, HeaderAndRows };

struct LayoutInput {
    // One rem in px; a value outside [`min_rem_px`, `max_rem_px`] (NaN among them) counts as 16.
    double rem_px = 16.0;
    // The measured height of the home-notices block, 0 without one; NaN or negative count as 0,
    // more than `max_notice_block_px` as that.
    double notice_block_px = 0.0;
    bool nothing_shared = false;
    // The number of rows of each section, in order.
    std::span<const std::uint32_t> section_rows;
    FirstPullBlock first_pull = FirstPullBlock::None;
    // 9.25 rem of bottom padding instead of 4.5.
    bool bottom_notices = false;
    // The band at the viewport's foot that a card or bar covers: the bottom padding is at least
    // as tall, so that the last row can scroll clear of it. NaN or negative count as 0.
    double covered_px = 0.0;
};

// One section's place: its header's top and height, and where its rows start.
struct SectionPlace {
    double header_top = 0.0;
    double header_height = 0.0;
    double rows_top = 0.0;
    std::size_t first_row = 0;
    std::size_t row_count = 0;
};

class ListLayout {
  public:
    // Lays out `input`, reusing the buffers of an earlier layout.
    void lay_out(const LayoutInput& input);

    [[nodiscard]] double rem() const noexcept { return rem_; }
    [[nodiscard]] double row_height() const noexcept { return row_; }
    [[nodiscard]] std::size_t row_count() const noexcept { return rows_; }
    [[nodiscard]] std::span<const SectionPlace> sections() const noexcept { return sections_; }
    // The top of the home-notices block (always 5 rem) and its height.
    [[nodiscard]] double notice_top() const noexcept { return top_; }
    [[nodiscard]] double notice_height() const noexcept { return notices_; }
    // The nothing-shared block's top; its height is 0 when it is not shown.
    [[nodiscard]] double nothing_shared_top() const noexcept { return nothing_top_; }
    [[nodiscard]] double nothing_shared_height() const noexcept { return nothing_height_; }
    // The first-pull block: its top, its header's height (0 without one) and its rows' top.
    [[nodiscard]] double first_pull_top() const noexcept { return pull_top_; }
    [[nodiscard]] double first_pull_header_height() const noexcept { return pull_header_; }
    [[nodiscard]] double first_pull_rows_top() const noexcept { return pull_top_ + pull_header_; }
    [[nodiscard]] std::size_t first_pull_row_count() const noexcept { return pull_rows_; }
    [[nodiscard]] double bottom_padding() const noexcept { return bottom_; }
    // The sum of every piece: the list's scroll height.
    [[nodiscard]] double content_height() const noexcept { return height_; }
    // The scrollbar's extra track length in rem: the extra bottom padding.
    [[nodiscard]] double scrollbar_extra_rem() const noexcept;

    // The largest offset for a viewport of `viewport` px (never negative).
    [[nodiscard]] double max_offset(double viewport) const noexcept;
    // `offset` clamped to [0, max_offset]; NaN gives 0.
    [[nodiscard]] double clamp_offset(double offset, double viewport) const noexcept;

    // The flat row's top in content; nothing past the last row.
    [[nodiscard]] std::optional<double> row_top(std::size_t row) const noexcept;
    // The flat row whose box holds content height `y`, if any (headers and blocks hold none).
    [[nodiscard]] std::optional<std::size_t> row_at(double y) const noexcept;
    // The rows meeting [top, bottom) of content, as the union over sections. O(sections).
    [[nodiscard]] VisibleRange rows_meeting(double top, double bottom) const noexcept;
    // The rows built at `offset`: the viewport and eight rows more on each side.
    [[nodiscard]] VisibleRange band(double offset, double viewport) const noexcept;
    // The rows painted at `offset`: those meeting the viewport.
    [[nodiscard]] VisibleRange visible(double offset, double viewport) const noexcept;

    // The offset that shows `row`: 0 for row 0; else the row is kept 4.5 rem below the top and
    // its bottom 6 rem above the viewport's bottom, or above the `covered` px at the viewport's
    // foot when those reach higher, moving as little as possible. `offset` unchanged for a row
    // past the end.
    [[nodiscard]] double scroll_to_row(std::size_t row, double offset, double viewport,
                                       double covered = 0.0) const noexcept;
    // Rows one page key moves: max(floor((viewport − 10.5 rem) / 2.75 rem) − 1, 1).
    [[nodiscard]] std::size_t page_rows(double viewport) const noexcept;

  private:
    double rem_ = 16.0;
    double row_ = 44.0;
    double top_ = 0.0;
    double notices_ = 0.0;
    double nothing_top_ = 0.0;
    double nothing_height_ = 0.0;
    double pull_top_ = 0.0;
    double pull_header_ = 0.0;
    std::size_t pull_rows_ = 0;
    double bottom_ = 0.0;
    double height_ = 0.0;
    std::size_t rows_ = 0;
    std::vector<SectionPlace> sections_;
};

// A rem size that is usable: `rem_px` within [`min_rem_px`, `max_rem_px`], else 16.
[[nodiscard]] double usable_rem(double rem_px) noexcept;

}  // namespace vorlamen::command
