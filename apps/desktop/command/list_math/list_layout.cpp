/*
 * Works out where each block of the list sits, in pixels from the top of the content, and answers
 * scrolling and hit questions from those places. `lay_out` moves one cursor down the blocks and
 * stores what it finds; the methods after it only read that, so it must run again whenever an
 * input changes. Row ranges are half-open and count rows across sections, headers left out.
 */
#include "command/list_math/list_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vorlamen::command {

namespace {

// Infinity gives 0 as well, so a broken measure takes up no space.
double usable_length(double px) noexcept {
    return std::isfinite(px) && px > 0.0 ? px : 0.0;
}

// floor or ceil of `value` clamped to [0, limit] before it becomes an integer, so that no
// out-of-range double is converted.
std::size_t clamped_index(double value, std::size_t limit) noexcept {
    // Negated so that NaN, which fails every comparison, also ends up at 0.
    if (!(value > 0.0)) {
        return 0;
    }
    if (value >= static_cast<double>(limit)) {
        return limit;
    }
    return static_cast<std::size_t>(value);
}

}  // namespace

// A size out of range falls back to 16, not to the nearer bound.
double usable_rem(double rem_px) noexcept {
    return std::isfinite(rem_px) && rem_px >= min_rem_px && rem_px <= max_rem_px ? rem_px : 16.0;
}

void ListLayout::lay_out(const LayoutInput& input) {
    rem_ = usable_rem(input.rem_px);
    row_ = list_row_rem * rem_;
    top_ = list_top_rem * rem_;
    notices_ = std::min(usable_length(input.notice_block_px), max_notice_block_px);
    double y = top_ + notices_;
    nothing_top_ = y;
    nothing_height_ = input.nothing_shared ? nothing_shared_rem * rem_ : 0.0;
    y += nothing_height_;
    sections_.clear();
    sections_.reserve(input.section_rows.size());
    rows_ = 0;
    // Sections of 3, 0 and 2 rows get first rows 0, 3 and 3: an empty one shares its first row
    // with the next.
    for (std::size_t i = 0; i < input.section_rows.size(); ++i) {
        SectionPlace place;
        // A header is padded unless it opens the list with nothing above it.
        const bool padded = i > 0 || input.nothing_shared;
        place.header_top = y;
        place.header_height = (list_header_rem + (padded ? list_header_pad_rem : 0.0)) * rem_;
        place.rows_top = y + place.header_height;
        place.first_row = rows_;
        place.row_count = input.section_rows[i];
        y = place.rows_top + static_cast<double>(place.row_count) * row_;
        rows_ += place.row_count;
        sections_.push_back(place);
    }
    pull_top_ = y;
    pull_header_ = 0.0;
    pull_rows_ = 0;
    if (input.first_pull != FirstPullBlock::None) {
        if (input.first_pull == FirstPullBlock::HeaderAndRows) {
            pull_header_ = (list_header_rem + list_header_pad_rem) * rem_;
        }
        pull_rows_ = first_pull_rows;
        y += pull_header_ + static_cast<double>(pull_rows_) * row_;
    }
    // The foot grows to the covered height, so the last row can still be scrolled clear of what
    // lies over it.
    bottom_ = std::max((input.bottom_notices ? list_bottom_notices_rem : list_bottom_rem) * rem_,
                       std::min(usable_length(input.covered_px), max_notice_block_px));
    height_ = y + bottom_;
}

double ListLayout::scrollbar_extra_rem() const noexcept {
    return bottom_ / rem_ - list_bottom_rem;
}

double ListLayout::max_offset(double viewport) const noexcept {
    return std::max(0.0, height_ - usable_length(viewport));
}

double ListLayout::clamp_offset(double offset, double viewport) const noexcept {
    // `std::clamp` would hand NaN straight back.
    if (std::isnan(offset)) {
        return 0.0;
    }
    return std::clamp(offset, 0.0, max_offset(viewport));
}

std::optional<double> ListLayout::row_top(std::size_t row) const noexcept {
    if (row >= rows_) {
        return std::nullopt;
    }
    // The section holding the row: the last whose first row is not after it.
    const auto it = std::upper_bound(
        sections_.begin(), sections_.end(), row,
        [](std::size_t value, const SectionPlace& place) { return value < place.first_row; });
    // Stepping back is valid because the first section starts at row 0. Among sections sharing a
    // first row this picks the last, which is the one that isn't empty.
    const SectionPlace& place = *std::prev(it);
    return place.rows_top + static_cast<double>(row - place.first_row) * row_;
}

std::optional<std::size_t> ListLayout::row_at(double y) const noexcept {
    if (!std::isfinite(y)) {
        return std::nullopt;
    }
    for (const SectionPlace& place : sections_) {
        const double end = place.rows_top + static_cast<double>(place.row_count) * row_;
        if (y >= place.rows_top && y < end) {
            // `y` lies inside the section, so it has at least one row; the cap keeps a division
            // rounded up at the lower edge from giving the row after the last.
            const std::size_t k =
                std::min(clamped_index(std::floor((y - place.rows_top) / row_), place.row_count),
                         place.row_count - 1);
            return place.first_row + k;
        }
    }
    return std::nullopt;
}

VisibleRange ListLayout::rows_meeting(double top, double bottom) const noexcept {
    VisibleRange range;
    bool any = false;
    if (std::isnan(top) || std::isnan(bottom)) {
        return range;
    }
    // With 40 px rows starting at 100, the span 150 to 260 gives floor(1.25) = 1 and ceil(4) = 4,
    // so rows 1 to 3; a row that only touches the lower edge is left out.
    for (const SectionPlace& place : sections_) {
        const std::size_t first =
            clamped_index(std::floor((top - place.rows_top) / row_), place.row_count);
        const std::size_t end =
            clamped_index(std::ceil((bottom - place.rows_top) / row_), place.row_count);
        if (first >= end) {
            continue;
        }
        if (!any) {
            range = {place.first_row + first, place.first_row + end};
            any = true;
        } else {
            // Sections run downwards, so later ones only move the end.
            range.end = place.first_row + end;
        }
    }
    return range;
}

VisibleRange ListLayout::band(double offset, double viewport) const noexcept {
    const double view = usable_length(viewport);
    const double scroll = clamp_offset(offset, view);
    // The margin may reach past either end of the content; `rows_meeting` clamps it for each
    // section.
    const double margin = static_cast<double>(band_margin_rows) * row_;
    return rows_meeting(scroll - margin, scroll + view + margin);
}

VisibleRange ListLayout::visible(double offset, double viewport) const noexcept {
    const double view = usable_length(viewport);
    const double scroll = clamp_offset(offset, view);
    return rows_meeting(scroll, scroll + view);
}

double ListLayout::scroll_to_row(std::size_t row, double offset, double viewport,
                                 double covered) const noexcept {
    const double view = usable_length(viewport);
    // The first row scrolls to the very top, so that whatever stands above it shows too.
    if (row == 0) {
        return 0.0;
    }
    const std::optional<double> top = row_top(row);
    if (!top) {
        return clamp_offset(offset, view);
    }
    double scroll = clamp_offset(offset, view);
    const double keep_top = keep_top_rem * rem_;
    // A card or banner over the foot hides what lies under it: the row stays clear of it.
    const double keep_bottom = std::max(keep_bottom_rem * rem_, usable_length(covered));
    // Scrolls only as far as needed. With a 400 px view, 40 px rows and 20 px kept below, a row at
    // 500 seen from offset 0 gives 500 + 40 - 400 + 20 = 160, which puts its lower edge at 380. In
    // a view too small for both margins, the top one is tested first.
    if (*top - scroll < keep_top) {
        scroll = *top - keep_top;
    } else if (*top + row_ - scroll > view - keep_bottom) {
        scroll = *top + row_ - view + keep_bottom;
    }
    return clamp_offset(scroll, view);
}

std::size_t ListLayout::page_rows(double viewport) const noexcept {
    const double view = usable_length(viewport);
    // One row fewer than fits whole between the kept margins: room for 9.6 rows gives 8. Small or
    // unusable views still give 1, so a step always moves.
    const double rows = std::floor((view - (keep_top_rem + keep_bottom_rem) * rem_) / row_) - 1.0;
    if (!(rows > 1.0)) {
        return 1;
    }
    return clamped_index(rows, std::numeric_limits<std::uint32_t>::max());
}

}  // namespace vorlamen::command
