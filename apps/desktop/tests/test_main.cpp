// The main of every desktop test program: offscreen unless the environment names a platform
// (listing the tests at build time runs without the test environment, and Qt aborts without a
// platform), and one application for all tests, created after GoogleTest took its arguments.

#include <gtest/gtest.h>

#include <cstdlib>

#include "framework/application.h"

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    vorlamen::framework::Application app(argc, argv);
    return RUN_ALL_TESTS();
}
