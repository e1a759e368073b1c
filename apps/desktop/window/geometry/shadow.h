#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vorlamen::window {

// The soft drop shadow drawn around a frameless window, as an alpha raster. Sizes in pixels
// unless named in DIPs.

inline constexpr double shadow_margin_dips = 58;  // transparent margin on each side
inline constexpr double shadow_offset_dips = 18;  // the shadow's shape sits this far down
inline constexpr double shadow_sigma_dips = 20;   // Gaussian width
inline constexpr double shadow_min_sigma = 0.5;
inline constexpr std::uint8_t shadow_peak_alpha = 179;  // 0.7 of 255
inline constexpr double shadow_peak_opacity = 0.7;
// The profile covers ±4 σ in this many samples.
inline constexpr std::size_t shadow_profile_entries = 1025;
// A shadow raster larger than this many pixels is not drawn.
inline constexpr std::int64_t max_shadow_pixels = std::int64_t{8192} * 8192;

// The shadow of one window size and scale.
struct ShadowGeometry {
    std::int32_t margin = 0;  // ceil(58 × s), saturating; NaN gives 0
    double offset = 0;        // 18 × s
    double sigma = shadow_min_sigma;
    double radius = 0;  // corner radius in pixels, clamped to the window's half sides
    bool superellipse = false;
    friend bool operator==(const ShadowGeometry&, const ShadowGeometry&) = default;
};

// The margin alone, for a scale (pixels per DIP; below 1 or NaN counts as 1).
[[nodiscard]] std::int32_t shadow_margin(double scale) noexcept;

// The shadow of a `width` × `height` pixel window at `scale`.
[[nodiscard]] ShadowGeometry shadow_geometry(std::int32_t width, std::int32_t height,
                                             double scale) noexcept;

// T[i] = P(Z > 8·i/1024 − 4) for a standard normal Z, from the Abramowitz–Stegun 7.1.26
// approximation of erfc (error under 1.5e-7); the last entry is fixed at 3.1686053e-5.
[[nodiscard]] const std::array<float, shadow_profile_entries>& shadow_profile_table() noexcept;

// One alpha byte per pixel, rows top-down. The raster covers the window plus the margin on each
// side; (x, y) is its top-left corner relative to the window's (so −margin, −margin).
struct ShadowRaster {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> alpha;

    [[nodiscard]] bool empty() const noexcept { return alpha.empty(); }
    [[nodiscard]] std::uint8_t at(std::int32_t column, std::int32_t row) const noexcept {
        return alpha[static_cast<std::size_t>(row) * static_cast<std::size_t>(width) +
                     static_cast<std::size_t>(column)];
    }
};

// The shadow of a `width` × `height` pixel window at `scale`: black with alpha 0…179, 0 inside
// the window's own outline, darker below the window than above it. Empty (nothing to draw) when
// a side is below 1 or the raster would exceed `max_shadow_pixels`.
[[nodiscard]] ShadowRaster render_shadow(std::int32_t width, std::int32_t height, double scale);

}  // namespace vorlamen::window
