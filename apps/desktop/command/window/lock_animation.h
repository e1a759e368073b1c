#pragma once

#include <QColor>
#include <QRectF>

#include <chrono>

#include "window/geometry/easing.h"

namespace vorlamen::command {

// The two animations of the locked command window, each played once per new wave generation.

// "locked-wave": the frame's border fades from the attention colour to its own, and a ring of the
// attention ring colour widens to 7 px while it fades out.
inline constexpr std::chrono::milliseconds locked_wave_duration{750};
inline constexpr window::CubicBezier locked_wave_curve{0.2, 0.8, 0.2, 1};
inline constexpr double locked_wave_ring_width = 7;
inline constexpr double locked_wave_ring_opacity = 0.2;
// The ring's corner radius: one pixel inside the window's 32 px corners.
inline constexpr double locked_wave_ring_radius = 31;

// "locked-pop": the lock box grows from 98 % of its size and fades in, overshooting a little.
inline constexpr std::chrono::milliseconds locked_pop_duration{240};
inline constexpr window::CubicBezier locked_pop_curve{0.34, 1.3, 0.64, 1};
inline constexpr double locked_pop_start_scale = 0.98;

// The lock box's size: 560 × 239 with the help shown, else 560 × 72.
[[nodiscard]] QRectF locked_box(bool help_shown) noexcept;

struct WaveFrame {
    double progress = 0;  // eased
    QColor border;
    double ring_width = 0;
    QColor ring;
};

// The wave at `fraction` of its time (clamped to [0, 1]).
[[nodiscard]] WaveFrame wave_frame(double fraction, QColor attention_border, QColor frame_border,
                                   QColor attention_ring);

struct PopFrame {
    double progress = 0;  // eased; may pass 1
    QRectF box;           // `box` scaled around its centre
    double opacity = 0;   // min(1, max(0, progress))
};

// The pop of `box` at `fraction` of its time (clamped to [0, 1]).
[[nodiscard]] PopFrame pop_frame(double fraction, const QRectF& box);

}  // namespace vorlamen::command
