/*
 * Checks what `hide_app` does to the windows on screen and to the state kept in the context's
 * globals. It forgets the page within the call, but the windows go only when the scheduler next
 * runs, so the window tests advance the fake scheduler before they look. The fixture shows three
 * widgets and counts the notices given for the remembered page.
 */
#include "shared/forward/hide_app.h"

#include <gtest/gtest.h>

#include <memory>

#include "base/globals/globals.h"
#include "base/globals/window_globals.h"
#include "tests/design/design_fixture.h"
#include "window/ordered_out.h"
#include "window/toast.h"

namespace vorlamen::command::details {
namespace {

using namespace std::chrono_literals;

class HideAppTest : public design::testing::DesignTest {
  protected:
    void SetUp() override {
        DesignTest::SetUp();
        // Flagged as Qt makes the tray icon it docks in an XEmbed tray.
        tray_icon_.setWindowFlags(Qt::Window | Qt::FramelessWindowHint |
                                  Qt::BypassWindowManagerHint);
        // Shown only after the flags are set, because `setWindowFlags` hides a widget that is
        // already on screen.
        for (auto* w : {&command_, &settings_, &tray_icon_}) {
            w->show();
        }
        watch_ = context_.globals().observe<ForegroundContext>(
            [this](const ForegroundContext&) { notices_ += 1; });
    }

    QWidget command_;
    QWidget settings_;
    QWidget tray_icon_;
    framework::Subscription watch_;
    int notices_ = 0;
};

TEST_F(HideAppTest, EveryWindowButTheToastAndTheTrayIconGoes) {
    ASSERT_TRUE(
        window::show_toast(QStringLiteral("Password copied"), std::nullopt, &command_, context_));
    QWidget* toast = context_.globals().find<window::ToastState>()->window.data();
    ASSERT_NE(toast, nullptr);
    hide_app(context_);
    // The windows go once the caller's update has run.
    EXPECT_TRUE(command_.isVisible());
    scheduler_.advance(0ms);
    EXPECT_FALSE(command_.isVisible());
    EXPECT_FALSE(settings_.isVisible());
    EXPECT_TRUE(toast->isVisible());
    EXPECT_TRUE(tray_icon_.isVisible()) << "the icon stays to bring the application back";
    EXPECT_TRUE(window::ordered_out_contains(command_, context_));
    EXPECT_TRUE(window::ordered_out_contains(settings_, context_));
    EXPECT_FALSE(window::ordered_out_contains(*toast, context_));
    EXPECT_FALSE(window::ordered_out_contains(tray_icon_, context_));
    toast->close();
}

TEST_F(HideAppTest, PinnedWindowsAreMinimised) {
    // Pinning changes how the window leaves: it is minimised and not recorded as ordered out.
    set_pinned(context_, true);
    hide_app(context_);
    scheduler_.advance(0ms);
    EXPECT_TRUE(command_.isMinimized());
    EXPECT_FALSE(window::ordered_out_contains(command_, context_));
}

TEST_F(HideAppTest, ForgetsThePageWithOneNotice) {
    hide_app(context_);
    EXPECT_EQ(notices_, 0);  // nothing was remembered
    auto url = vault::parse_url("https://bank.example/login");
    ASSERT_TRUE(url.has_value());
    set_foreground_context(context_, *url);
    EXPECT_TRUE(foreground_context(context_.globals()).has_value());
    // Remembering the page may give a notice of its own, so the count restarts here and the 1
    // below comes from `hide_app` alone.
    notices_ = 0;
    hide_app(context_);
    EXPECT_EQ(notices_, 1);
    EXPECT_FALSE(foreground_context(context_.globals()).has_value());
    // The page is already gone, so there is nothing to change and the count stays at 1.
    hide_app(context_);
    EXPECT_EQ(notices_, 1);
}

TEST_F(HideAppTest, StandaloneFlagClearsWhenItsListEmpties) {
    auto standalone_window = std::make_unique<QWidget>();
    shell::add_standalone_window(context_, standalone_window.get());
    shell::update_standalone(context_);
    ASSERT_TRUE(shell::standalone(context_).presenting);
    // The one listed window is destroyed. No scheduler advance follows, as the flag must read
    // false as soon as `hide_app` returns.
    standalone_window.reset();
    hide_app(context_);
    EXPECT_FALSE(shell::standalone(context_).presenting);
}

}  // namespace
}  // namespace vorlamen::command::details
