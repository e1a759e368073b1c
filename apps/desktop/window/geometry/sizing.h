#pragma once

#include <cstdint>
#include <optional>

namespace vorlamen::window {

// The size and placement arithmetic of the application's windows, in physical pixels unless
// named in DIPs. Positions are computed in 64 bits and clamped to the 32-bit range.

// Height of the title strip of a standard-frame window, in DIPs.
inline constexpr double title_strip_height = 16;
// Content heights that differ by no more than this (DIPs) do not resize a window.
inline constexpr double height_change_threshold = 0.5;
// The content height the command window is placed for, in DIPs.
inline constexpr double placement_content_height = 540;

struct PixelRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

struct PixelPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const PixelPoint&, const PixelPoint&) = default;
};

// A caller's window extent in DIPs made safe: NaN or ≤ 0 give 1, values above
// `max_window_extent` give it.
[[nodiscard]] double clamp_extent_dips(double dips) noexcept;

// round(dips × scale), in 1 … `max_window_extent` pixels (NaN and non-positive give 1).
[[nodiscard]] std::int32_t extent_pixels(double dips, double scale) noexcept;

// `old` resized to `width` × `height`, keeping the top edge and the horizontal centre: the left
// edge moves by (old width − new width) / 2, rounded toward zero.
[[nodiscard]] PixelRect resized_keeping_top_centre(const PixelRect& old, std::int32_t width,
                                                   std::int32_t height) noexcept;

// Whether a wanted content height (DIPs) differs from the one last applied by more than
// `height_change_threshold`; always true when none was applied yet. NaN never changes it.
[[nodiscard]] bool height_changed(double wanted, std::optional<double> applied) noexcept;

// Where a window goes on a work area: horizontally centred, and vertically centred as if it
// were `content_height` DIPs tall plus its insets (each in DIPs; a non-zero inset counts one
// more), but at least its current height and at most the work area's. None when the work area
// is empty or negative, which leaves the window where it is.
[[nodiscard]] std::optional<PixelPoint> place_on_work_area(const PixelRect& work_area,
                                                           const PixelRect& window,
                                                           double content_height, double top_inset,
                                                           double bottom_inset,
                                                           double scale) noexcept;

}  // namespace vorlamen::window
