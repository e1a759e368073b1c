/*
 * Checks the frame functions of the two lock animations at their ends and at a point between,
 * where the wave blends a border and a ring by eased progress and the pop scales and fades a box.
 */
#include "command/window/lock_animation.h"

#include <gtest/gtest.h>

namespace vorlamen::command {
namespace {

const QColor attention(0x8F, 0x7F, 0x3A);
const QColor frame(0xFF, 0xFF, 0xFF, 0x1A);
const QColor ring(0xE0, 0xC0, 0x50);

TEST(LockedWave, FadesTheBorderAndTheRing) {
    const WaveFrame start = wave_frame(0, attention, frame, ring);
    EXPECT_EQ(start.border, attention);
    EXPECT_EQ(start.ring_width, 0);
    // The ring opens at a fifth of full opacity and loses it in step with progress, so progress
    // 0.8 would leave 0.04.
    EXPECT_NEAR(start.ring.alphaF(), 0.2, 1e-3);
    const WaveFrame end = wave_frame(1, attention, frame, ring);
    EXPECT_EQ(end.border, frame);
    EXPECT_EQ(end.ring_width, 7);
    EXPECT_EQ(end.ring.alpha(), 0);
    const WaveFrame middle = wave_frame(0.5, attention, frame, ring);
    EXPECT_NEAR(middle.ring_width, 7 * middle.progress, 1e-9);
    EXPECT_NEAR(middle.ring.alphaF(), (1 - middle.progress) * 0.2, 1e-3);
    // Eased: far along by half time.
    EXPECT_GT(middle.progress, 0.8);
    // A time past the end is held there: 7 gives the same border as 1.
    EXPECT_EQ(wave_frame(7, attention, frame, ring).border, frame);
}

TEST(LockedPop, GrowsFromNinetyEightPercentAndFadesIn) {
    const QRectF box = locked_box(false);
    EXPECT_EQ(box.size(), QSizeF(560, 72));
    EXPECT_EQ(locked_box(true).size(), QSizeF(560, 239));
    const PopFrame start = pop_frame(0, box);
    EXPECT_EQ(start.opacity, 0);
    // That is 548.8 by 70.56, scaled about the centre, so the box does not drift.
    EXPECT_NEAR(start.box.width(), 560 * 0.98, 1e-9);
    EXPECT_NEAR(start.box.height(), 72 * 0.98, 1e-9);
    EXPECT_EQ(start.box.center(), box.center());
    const PopFrame end = pop_frame(1, box);
    EXPECT_EQ(end.box, box);
    EXPECT_EQ(end.opacity, 1);
    // The curve overshoots: past its end size midway, opacity held at 1.
    const PopFrame over = pop_frame(0.6, box);
    EXPECT_GT(over.progress, 1);
    EXPECT_GT(over.box.width(), 560);
    EXPECT_EQ(over.opacity, 1);
}

}  // namespace
}  // namespace vorlamen::command
