/*
 * Covers the globals about windows: the command window, the counter of shows, and the standalone
 * windows with their presenting flag. The tests own the widgets, so they can destroy one and check
 * that the globals no longer give it out. Observers count the notifications, which shows when a
 * change is announced and when a call stays quiet.
 */
#include "base/globals/window_globals.h"

#include <gtest/gtest.h>

#include <memory>

#include "base/globals/globals.h"
#include "framework/testing/fake_scheduler.h"

namespace vorlamen {
namespace {

class WindowGlobalsTest : public ::testing::Test {
  protected:
    framework::testing::FakeScheduler scheduler_;
    framework::AppContext context_{*framework::Application::instance(), scheduler_};
};

TEST_F(WindowGlobalsTest, TheCommandWindowOnlyWhileItExists) {
    EXPECT_EQ(shell::command_window(context_.globals()), nullptr);
    auto window = std::make_unique<QWidget>();
    shell::set_command_window_handle(context_, window.get());
    EXPECT_EQ(shell::command_window(context_.globals()), window.get());
    window.reset();
    EXPECT_EQ(shell::command_window(context_.globals()), nullptr);
}

TEST_F(WindowGlobalsTest, ShowGenerationCountsFromOne) {
    int notified = 0;
    const auto watch = context_.globals().observe<shell::ShowGeneration>(
        [&](const shell::ShowGeneration&) { notified += 1; });
    // Zero stands for no show yet; reading it neither raises the number nor notifies.
    EXPECT_EQ(shell::show_generation(context_.globals()), 0U);
    EXPECT_EQ(shell::raise_show_generation(context_), 1U);
    EXPECT_EQ(shell::raise_show_generation(context_), 2U);
    EXPECT_EQ(notified, 2);
    set_pinned(context_, true);
    EXPECT_TRUE(is_pinned(context_.globals()));
}

TEST_F(WindowGlobalsTest, StandaloneFlagFollowsItsWindowsAndThePin) {
    EXPECT_TRUE(shell::standalone(context_).windows.empty());
    EXPECT_FALSE(shell::standalone(context_).presenting);
    auto settings = std::make_unique<QWidget>();
    shell::add_standalone_window(context_, settings.get());
    // Works out the flag from the window list and the pin, so it is called again after each change
    // to either.
    shell::update_standalone(context_);
    EXPECT_TRUE(shell::standalone(context_).presenting);

    int notified = 0;
    const auto watch = context_.globals().observe<shell::Standalone>(
        [&](const shell::Standalone&) { notified += 1; });
    shell::update_standalone(context_);
    EXPECT_EQ(notified, 0);  // nothing changed

    // Pinned, an empty list keeps the flag; unpinned, it clears.
    set_pinned(context_, true);
    // The window goes without a word to the globals; the next update finds it gone and takes it
    // off the list, while the pin keeps the flag.
    settings.reset();
    shell::update_standalone(context_);
    EXPECT_TRUE(shell::standalone(context_).windows.empty());
    EXPECT_TRUE(shell::standalone(context_).presenting);
    set_pinned(context_, false);
    shell::update_standalone(context_);
    EXPECT_FALSE(shell::standalone(context_).presenting);
    // Two changes since the observer was added: the list became empty, then the flag cleared.
    EXPECT_EQ(notified, 2);
}

}  // namespace
}  // namespace vorlamen
