/*
 * Keeps a slider's value on its step grid and inside its range. Each new value passes through
 * `snapped`, and `set_value` stores and reports it only if the result differs. Keys become amounts
 * that `move_by` can add.
 */
#include "design/inputs/slider_state.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vorlamen::design {

namespace {

bool usable_step(double step) noexcept {
    return std::isfinite(step) && step > 0;
}

}  // namespace

SliderState::SliderState(double min, double max, double step, double value)
    : min_(min), max_(std::max(min, max)), step_(step), value_(min) {
    value_ = snapped(value);
}

double SliderState::position() const noexcept {
    const double range = max_ - min_;
    if (!(range > 0)) {
        return 0;
    }
    return std::clamp((value_ - min_) / range, 0.0, 1.0);
}

double SliderState::snapped(double value) const noexcept {
    if (std::isnan(value)) {
        return value_;
    }
    if (usable_step(step_)) {
        // Over [0, 10] with step 4, 9 snaps to 8, while 10 rounds to 12 and is clamped to 10, off
        // the grid.
        value = min_ + std::round((value - min_) / step_) * step_;
    }
    return std::clamp(value, min_, max_);
}

bool SliderState::set_value(double value) {
    const double next = snapped(value);
    if (next == value_) {
        return false;
    }
    value_ = next;
    if (on_change_) {
        on_change_(value_);
    }
    return true;
}

bool SliderState::move_by(double amount) {
    return set_value(value_ + amount);
}

double slider_key_amount(const SliderState& state, SliderKey key) noexcept {
    const double range = state.max() - state.min();
    const double step = usable_step(state.step()) ? state.step() : range / 100;
    switch (key) {
        case SliderKey::Right:
            return step;
        case SliderKey::Left:
            return -step;
        case SliderKey::End:
            return range;
        case SliderKey::Home:
            return -range;
    }
    return 0;
}

}  // namespace vorlamen::design
