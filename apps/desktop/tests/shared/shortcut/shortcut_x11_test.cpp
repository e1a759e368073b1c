// The global shortcut on a real X server (Xvfb), pressed with xdotool over XTEST: first with no
// window manager, then under openbox; the recorder under xcb; a layout switch with setxkbmap;
// a grab held by an independent X client (python3-xlib). The screen is split into two monitors
// side by side (xrandr --setmonitor) before the program starts.

#include <gtest/gtest.h>

#include <unistd.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/globals/standard_frame.h"
#include "base/globals/window_globals.h"
#include "platform/foreground_window.h"
#include "platform/testing/child_process.h"
#include "platform/testing/scoped_environment.h"
#include "platform/testing/x11_wait.h"
#include "shared/forward/forward.h"
#include "shared/shortcut/recorder.h"
#include "shared/shortcut/shortcuts.h"

namespace vorlamen::shell::shortcut {
namespace {

namespace fs = std::filesystem;

using platform::testing::ChildProcess;

// Waits for `done` while the event loop runs.
template <class Done>
bool wait_until(Done done) {
    return QTest::qWaitFor(done, platform::testing::x11_wait_bound_ms);
}

// Runs a command of the X tools; true when it succeeded.
bool run(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

// Activates the window `id` through the window manager: true once it is the active window.
bool activate(const std::string& id) {
    return run(std::string(VORLAMEN_SYSTEM_PYTHON) + " " + VORLAMEN_X11_CLIENT + " activate " + id +
               " >/dev/null");
}

// Ctrl+Pause, grabbed beside the shortcut on its connection: its release tells that the presses
// sent before it have been handled.
constexpr std::uint32_t marker_key_code = 127;  // PAUS under the evdev rules
constexpr platform::HotKeyGrab marker_grab{.key_code = marker_key_code,
                                           .modifiers = platform::hot_key_control};

class ShortcutX11 : public ::testing::Test {
  protected:
    ShortcutX11() {
        char pattern[] = "/tmp/vorlamen-shortcut-x11-XXXXXX";
        folder_ = ::mkdtemp(pattern);
        file_ = shortcut_path(folder_);
        command_.resize(560, 72);
        command_.setWindowTitle("command");
        note_app_window(&command_);
        set_command_window_handle(context_, &command_);
        context_.globals().set(ForegroundWindowGlobal{foreground_});
    }
    ~ShortcutX11() override {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    void start(std::optional<std::string_view> contents = std::nullopt) {
        if (contents) {
            std::ofstream(file_, std::ios::binary) << *contents;
        }
        ASSERT_TRUE(global_shortcuts_supported());
        // The marker's events stop here; the shortcut's go on to the application.
        set_up_shortcut(context_, file_, true, [this](platform::HotKeyHandler handler) {
            return platform::open_hot_keys(
                [this, handler = std::move(handler)](const platform::HotKeyEvent& event) {
                    if (event.grab.key_code != marker_key_code) {
                        handler(event);
                    } else if (event.kind == platform::HotKeyEvent::Kind::Released) {
                        framework::post_to_main([this] { marker_released(); });
                    }
                });
        });
        ASSERT_TRUE(current_shortcut(context_.globals())->registered);
        ASSERT_TRUE(context_.globals().find<Shortcuts>()->service->grab(marker_grab));
    }

    // Presses the marker and waits until its release has been handled, so that what the presses
    // before it called for has run: the application's answer to a press is posted to the main
    // loop before the marker's, and a hide it starts then runs from a timer started before the
    // marker's own.
    ::testing::AssertionResult presses_handled() {
        const int before = markers_;
        if (!run("xdotool key ctrl+Pause")) {
            return ::testing::AssertionFailure() << "xdotool failed";
        }
        if (!wait_until([&] { return markers_ > before; })) {
            return ::testing::AssertionFailure() << "the marker press never came through";
        }
        return ::testing::AssertionSuccess();
    }

    void marker_released() {
        context_.scheduler()
            .after(std::chrono::nanoseconds(0), context_.root(), [this] { ++markers_; })
            .detach();
    }

    std::optional<std::string> file_text() const {
        std::ifstream in(file_, std::ios::binary);
        if (!in) {
            return std::nullopt;
        }
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Presses `keys` (xdotool's form) and waits until the command window's visibility flips.
    ::testing::AssertionResult toggles(const std::string& keys) {
        const bool was_visible = command_.isVisible();
        if (!run("xdotool key " + keys)) {
            return ::testing::AssertionFailure() << "xdotool failed";
        }
        if (!wait_until([&] { return command_.isVisible() != was_visible; })) {
            return ::testing::AssertionFailure()
                   << keys << " left the window " << (was_visible ? "shown" : "hidden");
        }
        return ::testing::AssertionSuccess();
    }

    // Presses `keys` and checks that nothing is called up.
    ::testing::AssertionResult does_not_toggle(const std::string& keys) {
        const bool was_visible = command_.isVisible();
        const std::uint64_t shown = show_generation(context_.globals());
        if (!run("xdotool key " + keys)) {
            return ::testing::AssertionFailure() << "xdotool failed";
        }
        if (auto handled = presses_handled(); !handled) {
            return handled;
        }
        if (command_.isVisible() != was_visible || show_generation(context_.globals()) != shown) {
            return ::testing::AssertionFailure() << keys << " called the application up";
        }
        return ::testing::AssertionSuccess();
    }

    // The window a press called up takes the focus by itself, so that the next press finds the
    // application in front: active for Qt, and the window in front for the X server (or the
    // window manager, which tells it a little later).
    ::testing::AssertionResult becomes_active() {
        if (!wait_until([&] {
                return command_.isActiveWindow() && foreground_->foreground_process() == ::getpid();
            })) {
            return ::testing::AssertionFailure() << "the command window never became active";
        }
        return ::testing::AssertionSuccess();
    }

    // Activates the window `id` until the command window is no longer active. The command
    // window's own activation, asked for when it was called up, can reach the window manager after
    // the other window's and take the focus back; it is then asked for again.
    ::testing::AssertionResult takes_the_focus_back(const std::string& id) {
        QDeadlineTimer deadline(platform::testing::x11_wait_bound_ms);
        while (!deadline.hasExpired()) {
            if (!activate(id)) {
                return ::testing::AssertionFailure() << "window " << id << " never became active";
            }
            if (QTest::qWaitFor([&] { return !command_.isActiveWindow(); }, 2000)) {
                return ::testing::AssertionSuccess();
            }
        }
        return ::testing::AssertionFailure() << "the command window kept the focus";
    }

    // The shortcut shows the command window centred on the pointer's monitor, counted once. A
    // window manager frames the window some time after it is shown; the centre is the frame's.
    void shows_on_the_pointers_monitor(int pointer_x) {
        ASSERT_TRUE(run("xdotool mousemove " + std::to_string(pointer_x) + " 450"));
        const std::uint64_t shown = show_generation(context_.globals());
        ASSERT_TRUE(toggles("ctrl+shift+backslash"));
        EXPECT_EQ(show_generation(context_.globals()), shown + 1);
        const int monitor_centre = (pointer_x < 640 ? 0 : 640) + 320;
        const auto centre = [&] { return command_.frameGeometry().center().x(); };
        EXPECT_TRUE(wait_until([&] { return std::abs(centre() - monitor_centre) <= 2; }))
            << "centred at " << centre() << ", not " << monitor_centre;
    }

    // The real scheduler: hiding the application runs from a timer.
    framework::AppContext context_{*framework::Application::instance()};
    std::shared_ptr<platform::ForegroundWindow> foreground_ = platform::open_foreground_window();
    int markers_ = 0;  // marker releases handled
    fs::path folder_;
    fs::path file_;
    QWidget command_;
};

TEST_F(ShortcutX11, PressesCallTheApplicationUpWithAndWithoutAWindowManager) {
    start();
    EXPECT_EQ(context_.globals().find<Shortcuts>()->hot_key->key_code, 51U);
    {
        SCOPED_TRACE("no window manager");
        shows_on_the_pointers_monitor(960);
        // The press brought it in front, so the next press hides it.
        ASSERT_TRUE(becomes_active());
        ASSERT_TRUE(toggles("ctrl+shift+backslash"));
        EXPECT_FALSE(command_.isVisible());
    }

    // With CapsLock and NumLock lit it still fires.
    ASSERT_TRUE(run("xdotool key Caps_Lock Num_Lock"));
    ASSERT_TRUE(toggles("ctrl+shift+backslash"));
    command_.hide();
    ASSERT_TRUE(run("xdotool key Caps_Lock Num_Lock"));

    // Held with auto-repeat on, it calls the application up once.
    ASSERT_TRUE(run("xset r on && xset r rate 100 50"));
    const std::uint64_t shown = show_generation(context_.globals());
    ASSERT_TRUE(run("xdotool keydown ctrl+shift+backslash sleep 0.5 keyup ctrl+shift+backslash"));
    ASSERT_TRUE(presses_handled());
    EXPECT_TRUE(command_.isVisible());
    EXPECT_EQ(show_generation(context_.globals()), shown + 1);
    command_.hide();

    ChildProcess openbox({VORLAMEN_SYSTEM_PYTHON, VORLAMEN_WINDOW_MANAGER},
                         {.read_output = true, .terminate = true});
    ASSERT_EQ(openbox.line(), "ready");
    {
        SCOPED_TRACE("openbox");
        // The window manager gives it the focus for the press, each time it is called up.
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            shows_on_the_pointers_monitor(320);
            ASSERT_TRUE(becomes_active());
            ASSERT_TRUE(toggles("ctrl+shift+backslash"));
        }

        // Another program's window took the focus: the press calls the window up over it.
        ChildProcess client({VORLAMEN_SYSTEM_PYTHON, VORLAMEN_X11_CLIENT, "window", "-", "-"},
                            {.read_output = true});
        const std::string ready = client.line();
        ASSERT_TRUE(ready.starts_with("ready ")) << ready;
        ASSERT_TRUE(activate(ready.substr(6)));
        ASSERT_TRUE(toggles("ctrl+shift+backslash"));
        ASSERT_TRUE(becomes_active());
        ASSERT_TRUE(takes_the_focus_back(ready.substr(6)));
        // Shown but behind: the press brings it in front rather than hiding it.
        const std::uint64_t shown = show_generation(context_.globals());
        ASSERT_TRUE(run("xdotool key ctrl+shift+backslash"));
        ASSERT_TRUE(wait_until([&] { return show_generation(context_.globals()) == shown + 1; }));
        EXPECT_TRUE(becomes_active());
        EXPECT_TRUE(command_.isVisible());
        ASSERT_TRUE(toggles("ctrl+shift+backslash"));
    }
}

TEST_F(ShortcutX11, TheRecorderTakesTheKeysAndTheNewShortcutWorks) {
    start();
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    auto* recorder = new Recorder(context_);
    layout->addWidget(recorder);
    host.resize(300, 100);
    note_app_window(&host);
    host.show();
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host, platform::testing::x11_wait_bound_ms));
    recorder->start_recording();
    ASSERT_FALSE(current_shortcut(context_.globals())->registered);

    ASSERT_TRUE(run("xdotool key ctrl+shift+k"));
    ASSERT_TRUE(wait_until([&] { return !recorder->recording(); }));
    EXPECT_EQ(recorder->status(), SetShortcutOutcome::Saved);
    EXPECT_EQ(current_shortcut(context_.globals())->combination,
              (KeyCombo{.key = "KeyK", .shift = true, .control = true}));
    EXPECT_EQ(load_preferences(file_).shortcut,
              (KeyCombo{.key = "KeyK", .shift = true, .control = true}));
    host.hide();

    ASSERT_TRUE(toggles("ctrl+shift+k"));
    ASSERT_TRUE(becomes_active());
    ASSERT_TRUE(toggles("ctrl+shift+k"));
    EXPECT_TRUE(does_not_toggle("ctrl+shift+backslash"));
}

TEST_F(ShortcutX11, ALayoutSwitchMovesALetterShortcut) {
    start(R"({"shortcut":["KeyZ",false,false,false,true]})");
    ASSERT_TRUE(run("setxkbmap de"));
    const bool moved = wait_until([&] {
        const auto* shortcuts = context_.globals().find<Shortcuts>();
        return shortcuts->hot_key && key_name(shortcuts->hot_key->key) == "KeyY";
    });
    if (moved) {
        EXPECT_TRUE(toggles("ctrl+z"));
        EXPECT_TRUE(becomes_active());
        EXPECT_TRUE(toggles("ctrl+z"));
    }
    ASSERT_TRUE(run("setxkbmap us"));
    ASSERT_TRUE(moved);
    ASSERT_TRUE(wait_until(
        [&] { return key_name(context_.globals().find<Shortcuts>()->hot_key->key) == "KeyZ"; }));
}

TEST_F(ShortcutX11, AGrabAnotherClientHoldsIsNotRegistered) {
    start();
    // Ctrl+Shift+K: Shift is 1 and Control 4 in the core modifier mask.
    ChildProcess client({VORLAMEN_SYSTEM_PYTHON, VORLAMEN_X11_CLIENT, "grab", "45", "5"},
                        {.read_output = true});
    ASSERT_EQ(client.line(), "held");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(set_shortcut(context_, KeyCombo{.key = "KeyK", .shift = true, .control = true}),
              SetShortcutOutcome::NotRegistered);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "vorlamen: could not register the shortcut: another program already uses this key "
              "combination\n");
    EXPECT_EQ(file_text(), std::nullopt);
    EXPECT_TRUE(current_shortcut(context_.globals())->registered);
    ASSERT_TRUE(toggles("ctrl+shift+backslash"));
    ASSERT_TRUE(becomes_active());
    ASSERT_TRUE(toggles("ctrl+shift+backslash"));
}

TEST_F(ShortcutX11, AnUnwritableTemporaryNameStillSwitchesForThisRun) {
    const std::string old = R"({"shortcut":["KeyJ",false,false,false,true]})";
    start(old);
    fs::create_directory(folder_ / "shortcut.tmp");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(set_shortcut(context_, KeyCombo{.key = "KeyL", .option = true, .control = true}),
              SetShortcutOutcome::NotSaved);
    (void)::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(toggles("ctrl+alt+l"));
    ASSERT_TRUE(becomes_active());
    ASSERT_TRUE(toggles("ctrl+alt+l"));
    EXPECT_TRUE(does_not_toggle("ctrl+j"));
    EXPECT_EQ(file_text(), old);
    EXPECT_EQ(load_preferences(file_).shortcut, (KeyCombo{.key = "KeyJ", .control = true}));
}

TEST_F(ShortcutX11, WithoutX11SessionsOrDisplayThereIsNoShortcut) {
    {
        SCOPED_TRACE("a Wayland session");
        platform::testing::ScopedEnvironment environment;
        environment.set("XDG_SESSION_TYPE", "wayland").set("VORLAMEN_APP_DATA_DIR", folder_);
        ::testing::internal::CaptureStderr();
        set_up_shortcut(context_);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        const auto current = current_shortcut(context_.globals());
        EXPECT_FALSE(current->supported);
        EXPECT_FALSE(current->registered);
        EXPECT_FALSE(context_.globals().find<Shortcuts>()->service);
    }
    {
        SCOPED_TRACE("a service that cannot open");
        platform::testing::ScopedEnvironment environment;
        environment.set("DISPLAY", ":1999");
        ::testing::internal::CaptureStderr();
        set_up_shortcut(context_, file_, global_shortcuts_supported(),
                        [](platform::HotKeyHandler handler) {
                            return platform::open_hot_keys(std::move(handler));
                        });
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(log.starts_with("vorlamen: no global shortcuts: ")) << log;
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
        const auto current = current_shortcut(context_.globals());
        EXPECT_TRUE(current->supported);
        EXPECT_FALSE(current->registered);
    }
}

}  // namespace
}  // namespace vorlamen::shell::shortcut
