#pragma once

#include <functional>

namespace vorlamen::design {

// The keys a slider handles itself; every other key passes on.
enum class SliderKey { Left, Right, Home, End };

// The value of a slider over [min, max] with an optional step grid. A step is usable when it is
// finite and above 0; then every value the state takes is min plus a whole number of steps (the
// nearest one), clamped to the range. A change report carries the new value.
class SliderState {
  public:
    SliderState(double min, double max, double step, double value);

    [[nodiscard]] double min() const noexcept { return min_; }
    [[nodiscard]] double max() const noexcept { return max_; }
    [[nodiscard]] double step() const noexcept { return step_; }
    [[nodiscard]] double value() const noexcept { return value_; }

    // Where the value sits in the range, 0 at min to 1 at max; 0 when max equals min.
    [[nodiscard]] double position() const noexcept;

    // Snaps and clamps `value`, stores it and reports it when it differs from the old value.
    // Returns whether it changed.
    bool set_value(double value);
    // `set_value(value() + amount)`.
    bool move_by(double amount);

    // Replaces the observer of changes; may be empty.
    void set_on_change(std::function<void(double)> on_change) { on_change_ = std::move(on_change); }

  private:
    [[nodiscard]] double snapped(double value) const noexcept;

    double min_;
    double max_;
    double step_;
    double value_;
    std::function<void(double)> on_change_;
};

// The amount a key moves the slider: one step (the range / 100 without a usable step) for the
// arrows, the whole range for Home and End, which so land on min and max.
[[nodiscard]] double slider_key_amount(const SliderState& state, SliderKey key) noexcept;

}  // namespace vorlamen::design
