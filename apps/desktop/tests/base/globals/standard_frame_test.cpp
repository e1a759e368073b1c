#include "base/globals/standard_frame.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <memory>

namespace vorlamen {
namespace {

TEST(StandardFrame, RegisteredWindowsOnlyWhileTheyLive) {
    QWidget settings;
    QWidget command;
    EXPECT_FALSE(is_standard_frame_window(&settings));
    register_standard_frame_window(&settings);
    register_standard_frame_window(&settings);
    EXPECT_TRUE(is_standard_frame_window(&settings));
    EXPECT_FALSE(is_standard_frame_window(&command));
    EXPECT_FALSE(is_standard_frame_window(nullptr));

    auto gone = std::make_unique<QWidget>();
    register_standard_frame_window(gone.get());
    const QWidget* address = gone.get();
    gone.reset();
    // A new window at the freed address must not inherit the old registration.
    EXPECT_FALSE(is_standard_frame_window(address));
}

}  // namespace
}  // namespace vorlamen
