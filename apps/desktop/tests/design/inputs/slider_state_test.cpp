/*
 * Checks the slider's value logic without a widget. A key is first turned into a signed amount by
 * `slider_key_amount`, then applied by `move_by`, which keeps the value in range and tells whether
 * it moved. The constructor takes the minimum, maximum, step and starting value.
 */
#include "design/inputs/slider_state.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace vorlamen::design {
namespace {

TEST(SliderState, KeysMoveByStepAndRange) {
    SliderState state(8, 64, 1, 20);
    std::vector<double> reports;
    state.set_on_change([&](double value) { reports.push_back(value); });
    // Home and End take the same route as the arrows, as amounts large enough to reach an end of
    // the range.
    state.move_by(slider_key_amount(state, SliderKey::Right));
    EXPECT_EQ(state.value(), 21);
    state.move_by(slider_key_amount(state, SliderKey::End));
    EXPECT_EQ(state.value(), 64);
    // At the end, another End changes nothing and reports nothing.
    EXPECT_FALSE(state.move_by(slider_key_amount(state, SliderKey::End)));
    state.move_by(slider_key_amount(state, SliderKey::Home));
    EXPECT_EQ(state.value(), 8);
    // Three entries for four key moves: the repeated End left the value at 64.
    EXPECT_EQ(reports, (std::vector<double>{21, 64, 8}));
}

// Zero, negative, infinite and NaN steps all fall back to the range divided by 100, here 50 / 100
// = 0.5, which takes 10 to 10.5.
TEST(SliderState, WithoutAUsableStepKeysMoveAHundredthOfTheRange) {
    for (const double step : {0.0, -1.0, std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN()}) {
        SliderState state(0, 50, step, 10);
        state.move_by(slider_key_amount(state, SliderKey::Right));
        EXPECT_DOUBLE_EQ(state.value(), 10.5);
    }
}

TEST(SliderState, SnapsClampsAndPlaces) {
    SliderState state(8, 64, 4, 8);
    // With steps of 4 the neighbours are 12 and 16; 13.9 is nearer to 12.
    state.set_value(13.9);
    EXPECT_EQ(state.value(), 12);
    state.set_value(1000);
    EXPECT_EQ(state.value(), 64);
    EXPECT_EQ(state.position(), 1);
    // The position is the share of the range covered: (36 - 8) / (64 - 8) = 0.5.
    state.set_value(36);
    EXPECT_DOUBLE_EQ(state.position(), 0.5);
}

// With both ends at 5 the starting value 9 clamps to 5. The position must be 0 and not the result
// of dividing by a zero range, and keys yield a zero amount.
TEST(SliderState, AnEmptyRangeStaysAtMin) {
    SliderState state(5, 5, 0, 9);
    EXPECT_EQ(state.value(), 5);
    EXPECT_EQ(state.position(), 0);
    EXPECT_EQ(slider_key_amount(state, SliderKey::Right), 0);
    EXPECT_FALSE(state.move_by(slider_key_amount(state, SliderKey::Right)));
}

}  // namespace
}  // namespace vorlamen::design
