#pragma once

#include <vector>

namespace vorlamen::window {

// The rounded outline every frameless window is cut to, and the scale its sizes are given in.
// Sizes in DIPs are logical pixels; in pixels they are physical ones (DIPs × scale).

// Corner radii, in DIPs, and the smaller side from which the larger one applies.
inline constexpr double small_corner_radius = 32;
inline constexpr double large_corner_radius = 48;
inline constexpr double large_corner_min_side = 96;
// Points per corner of a rounded outline.
inline constexpr int outline_points_per_corner = 25;

// Pixels per DIP for a device pixel ratio: the ratio, never below 1; NaN or infinity give 1.
[[nodiscard]] double window_scale(double device_pixel_ratio) noexcept;
// Pixels per DIP for a DPI: max(dpi, 96) / 96, so 72 DPI counts as 96; NaN or infinity give 1.
[[nodiscard]] double dpi_scale(double dpi) noexcept;

// The corners of a window by its size in DIPs.
struct CornerShape {
    double radius = small_corner_radius;  // DIPs, before clamping to the window's half sides
    bool superellipse = false;            // exponent-4 corners instead of circular arcs
    friend bool operator==(const CornerShape&, const CornerShape&) = default;
};

// 48 DIPs with superellipse corners when the smaller side is at least 96 DIPs, else 32 DIPs
// with circular arcs (a NaN side counts as small).
[[nodiscard]] CornerShape corner_shape(double width_dips, double height_dips) noexcept;

struct OutlinePoint {
    float x = 0;
    float y = 0;
    friend bool operator==(const OutlinePoint&, const OutlinePoint&) = default;
};

// The closed outline of a `width` × `height` box whose corners have radius `radius` (all in the
// same unit), clockwise from the left end of the top-left corner: 100 points, 25 per corner,
// superellipse (u⁴ + v⁴ = 1) or circular. The radius is first clamped to half of each side; at
// or below 0 the outline is the four corners (0,0), (w,0), (w,h), (0,h). A NaN radius counts as
// 0; negative, NaN or infinite sizes count as 0. Every point lies inside the box [0, w] × [0, h].
[[nodiscard]] std::vector<OutlinePoint> window_outline(float radius, bool superellipse, float width,
                                                       float height);

// The outline of a window of `width` × `height` pixels at `scale`: the corner shape of its size
// in DIPs, the radius in pixels.
[[nodiscard]] std::vector<OutlinePoint> window_outline_for(int width, int height, double scale);

}  // namespace vorlamen::window
