/*
 * Computes single frames of the lock animations from a time fraction, holding no state, so a
 * caller can ask for any moment in any order.
 */
#include "command/window/lock_animation.h"

#include <algorithm>
#include <cmath>

namespace vorlamen::command {

namespace {

double clamp_fraction(double fraction) noexcept {
    // NaN is handled first because `std::clamp` would return it unchanged.
    return std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
}

QColor mix(const QColor& from, const QColor& to, double p) {
    const auto channel = [p](float a, float b) { return a + (b - a) * static_cast<float>(p); };
    return QColor::fromRgbF(channel(from.redF(), to.redF()), channel(from.greenF(), to.greenF()),
                            channel(from.blueF(), to.blueF()), channel(from.alphaF(), to.alphaF()));
}

}  // namespace

QRectF locked_box(bool help_shown) noexcept {
    return {0, 0, 560, help_shown ? 239.0 : 72.0};
}

WaveFrame wave_frame(double fraction, QColor attention_border, QColor frame_border,
                     QColor attention_ring) {
    WaveFrame frame;
    frame.progress = locked_wave_curve.solve(clamp_fraction(fraction));
    // Colours need a value within 0 to 1. At 0.5 the ring is 3.5 px wide with 0.1 of its colour's
    // own alpha.
    const double p = std::clamp(frame.progress, 0.0, 1.0);
    frame.border = mix(attention_border, frame_border, p);
    frame.ring_width = locked_wave_ring_width * p;
    frame.ring = attention_ring;
    frame.ring.setAlphaF(static_cast<float>(std::min(1.0, (1 - p) * locked_wave_ring_opacity) *
                                            attention_ring.alphaF()));
    return frame;
}

PopFrame pop_frame(double fraction, const QRectF& box) {
    PopFrame frame;
    frame.progress = locked_pop_curve.solve(clamp_fraction(fraction));
    // At progress 0 a 560 px wide box is scaled to 548.8 px, 5.6 px in from each side. Progress
    // above 1 makes the box briefly larger than `box`, while the opacity stays capped at 1.
    const double scale = locked_pop_start_scale + (1 - locked_pop_start_scale) * frame.progress;
    const double dx = box.width() * (1 - scale) / 2;
    const double dy = box.height() * (1 - scale) / 2;
    frame.box = box.adjusted(dx, dy, -dx, -dy);
    frame.opacity = std::min(1.0, std::max(0.0, frame.progress));
    return frame;
}

}  // namespace vorlamen::command
