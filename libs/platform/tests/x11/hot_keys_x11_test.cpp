/*
 * Tests the hot-key service against a live X server, with xdotool, xset and setxkbmap making the
 * input from outside. The service reports from its own thread into an EventLog, so a test first
 * waits for a number of events and only then looks at them. The log is not cleared within a test,
 * so these numbers count from the test's start. The fixture's tests share one server and undo the
 * lock and layout changes they make; the tests after them set DISPLAY themselves, and one starts
 * its own Xvfb.
 */
#include "platform/hot_keys.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/testing/child_process.h"
#include "platform/testing/scoped_environment.h"
#include "platform/testing/x11_wait.h"
#include "x11_test_support.h"

namespace vorlamen::platform {
namespace {

using x11_testing::Client;
using x11_testing::EventLog;
using x11_testing::run;

constexpr std::uint32_t control_shift = hot_key_control | hot_key_shift;

class HotKeysX11 : public ::testing::Test {
  protected:
    void SetUp() override {
        auto opened = open_hot_keys(log_.handler());
        ASSERT_TRUE(opened) << describe(opened.error());
        keys_ = std::move(*opened);
    }

    // Uses EXPECT because ASSERT cannot stand in a function that returns a value. An unknown name
    // gives key code 0 and the test goes on, marked as failed.
    HotKeyGrab grab_of(std::string_view key_name, std::uint32_t modifiers) {
        const auto code = keys_->key_code(key_name);
        EXPECT_TRUE(code) << key_name;
        return {.key_code = code.value_or(0), .modifiers = modifiers};
    }

    // Declared before keys_ so that it is destroyed after it: the handler points into this log,
    // and the service may call it for as long as it lives.
    EventLog log_;
    std::unique_ptr<HotKeyService> keys_;
};

TEST_F(HotKeysX11, APressOfAGrabReachesTheHandler) {
    // The backslash key is 43 in evdev, and X key codes are 8 higher.
    const HotKeyGrab grab = grab_of("BKSL", control_shift);
    // Xvfb's map follows the evdev rules.
    EXPECT_EQ(grab.key_code, 51U);
    ASSERT_TRUE(keys_->grab(grab));
    ASSERT_TRUE(keys_->grab(grab)) << "grabbing a held grab again";
    ASSERT_TRUE(run("xdotool key ctrl+shift+backslash"));
    ASSERT_TRUE(log_.wait_for(HotKeyEvent::Kind::Pressed, 1));
    ASSERT_TRUE(log_.wait_for(HotKeyEvent::Kind::Released, 1));
    const std::vector<HotKeyEvent> events = log_.events();
    EXPECT_EQ(events.front().grab, grab);
    EXPECT_NE(events.front().time, 0U);

    // Without the grab a press reaches nobody here.
    keys_->ungrab(grab);
    const HotKeyGrab other = grab_of("AC01", hot_key_control | hot_key_alt);
    ASSERT_TRUE(keys_->grab(other));
    // The released combination is pressed first. Events come in order, so a stray report of it
    // would be in the log before the second press and would make the count 3.
    ASSERT_TRUE(run("xdotool key ctrl+shift+backslash key ctrl+alt+a"));
    ASSERT_TRUE(log_.wait_for(HotKeyEvent::Kind::Pressed, 2));
    EXPECT_EQ(log_.events().back().grab, other);
    EXPECT_EQ(log_.count(HotKeyEvent::Kind::Pressed), 2U);
}

TEST_F(HotKeysX11, KeysByNameReachTheirGrab) {
    // xdotool finds a key by its keysym, or takes a number as the key code: "less" is also
    // Shift+comma, which it would press instead, and FK13 (XF86Tools under evdev) it types on a
    // spare key it remaps.
    struct Row {
        std::string_view key_name;
        std::string_view keysym;
    };
    const std::vector<Row> rows{
        {"BKSL", "backslash"}, {"LSGT", "94"},       {"FK13", "191"},
        {"KPEN", "KP_Enter"},  {"I166", "XF86Back"}, {"PAUS", "Pause"},
    };
    std::size_t presses = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.key_name));
        const HotKeyGrab grab = grab_of(row.key_name, hot_key_control | hot_key_alt);
        ASSERT_TRUE(keys_->grab(grab));
        ASSERT_TRUE(run("xdotool key ctrl+alt+" + std::string(row.keysym)));
        // The log keeps the presses of earlier rows, so the first row waits for 1 and the sixth
        // for 6.
        ASSERT_TRUE(log_.wait_for(HotKeyEvent::Kind::Pressed, ++presses));
        EXPECT_EQ(log_.events().back().grab, grab);
        keys_->ungrab(grab);
    }
}

// X matches a grab's modifiers exactly, lock keys included, so one grab has to cover each
// combination of locks. Each lock key press toggles its state: the three strokes come with Caps
// Lock, with both, and with Num Lock alone.
TEST_F(HotKeysX11, FiresWithCapsLockAndNumLockLit) {
    const HotKeyGrab grab = grab_of("BKSL", control_shift);
    ASSERT_TRUE(keys_->grab(grab));
    ASSERT_TRUE(run("xdotool key Caps_Lock key ctrl+shift+backslash"));
    ASSERT_TRUE(log_.wait_for(HotKeyEvent::Kind::Pressed, 1));
    ASSERT_TRUE(run("xdotool key Num_Lock key ctrl+shift+backslash"));
    ASSERT_TRUE(log_.wait_for(HotKeyEvent::Kind::Pressed, 2));
    ASSERT_TRUE(run("xdotool key Caps_Lock key ctrl+shift+backslash"));
    ASSERT_TRUE(log_.wait_for(HotKeyEvent::Kind::Pressed, 3));
    // Turns the last lock off again for the tests that share this server.
    ASSERT_TRUE(run("xdotool key Num_Lock"));
}

TEST_F(HotKeysX11, AHeldKeyPressesOnce) {
    const HotKeyGrab grab = grab_of("BKSL", control_shift);
    ASSERT_TRUE(keys_->grab(grab));
    // The server repeats a held key after 20 ms, 100 times a second: a few dozen repeats in the
    // 0.3 s it is held.
    ASSERT_TRUE(run("xset r on r rate 20 100"));
    ASSERT_TRUE(
        run("xdotool keydown ctrl+shift+backslash sleep 0.3 keyup backslash keyup ctrl+shift"));
    // The release comes after the repeats, so they have been dealt with once it is seen.
    ASSERT_TRUE(log_.wait_for(HotKeyEvent::Kind::Released, 1));
    ASSERT_TRUE(run("xdotool key ctrl+shift+backslash"));
    ASSERT_TRUE(log_.wait_for(HotKeyEvent::Kind::Released, 2));
    // Two strokes give exactly two presses; a repeat passed on would raise the count.
    EXPECT_EQ(log_.count(HotKeyEvent::Kind::Pressed), 2U);
}

TEST_F(HotKeysX11, AnotherProgramsGrabRefusesAllOfIt) {
    const HotKeyGrab grab = grab_of("AC08", control_shift);  // K
    ASSERT_EQ(grab.key_code, 45U);
    // The other client holds only the CapsLock form (Control 4, Shift 1, Lock 2), so the forms
    // before it were taken and must be undone.
    {
        Client other({"grab", "45", "7"});
        // Waits until the other client has its grab, or ours could come first and succeed.
        ASSERT_EQ(other.first_line(), "held");
        EXPECT_EQ(keys_->grab(grab), std::unexpected(HotKeyError::AlreadyGrabbed));
    }
    // 5 is Control 4 plus Shift 1, the form without locks. X gives a key and modifier pair to one
    // client at a time, so "held" shows that the service let go of it.
    Client after({"grab", "45", "5"});
    EXPECT_EQ(after.first_line(), "held") << "a form of the refused grab stayed taken";
}

TEST_F(HotKeysX11, RefusesKeysAndModifiersThatDoNotExist) {
    // X key codes start at 8, so 3 can be no key.
    EXPECT_EQ(keys_->grab({.key_code = 3, .modifiers = hot_key_control}),
              std::unexpected(HotKeyError::NoSuchKey));
    // 51 is a real key, as the first test shows, so only the modifiers can be refused here.
    EXPECT_EQ(keys_->grab({.key_code = 51, .modifiers = 0x10000}),
              std::unexpected(HotKeyError::InvalidModifiers));
    EXPECT_EQ(keys_->key_code("NOPE"), std::nullopt);
}

TEST_F(HotKeysX11, ALayoutChangeIsReported) {
    // key_typing answers with an index into this array. The German layout swaps Y and Z, so "z"
    // moves from AB01 (index 0) to AD06 (index 1).
    constexpr std::array<std::string_view, 2> keys{"AB01", "AD06"};
    EXPECT_EQ(keys_->key_typing(U'z', keys), 0U);
    ASSERT_TRUE(run("setxkbmap de"));
    ASSERT_TRUE(log_.wait_for(HotKeyEvent::Kind::LayoutChanged, 1));
    EXPECT_EQ(keys_->key_typing(U'z', keys), 1U);
    ASSERT_TRUE(run("setxkbmap us"));
    ASSERT_TRUE(log_.wait_for(HotKeyEvent::Kind::LayoutChanged, 2));
    EXPECT_EQ(keys_->key_typing(U'z', keys), 0U);
    // A modifier press changes no layout. Events come in order: once a press is seen, what the
    // server sent before it has been read.
    const HotKeyGrab grab = grab_of("BKSL", control_shift);
    ASSERT_TRUE(keys_->grab(grab));
    ASSERT_TRUE(run("xdotool key ctrl+shift+backslash"));
    ASSERT_TRUE(log_.wait_for(HotKeyEvent::Kind::Released, 1));
    // Counted here and not taken as 2, since wait_for only proves that at least two arrived.
    const std::size_t changes = log_.count(HotKeyEvent::Kind::LayoutChanged);
    ASSERT_TRUE(run("xdotool key shift key ctrl+shift+backslash"));
    ASSERT_TRUE(log_.wait_for(HotKeyEvent::Kind::Released, 2));
    EXPECT_EQ(log_.count(HotKeyEvent::Kind::LayoutChanged), changes);
}

// No display named and a display that does not answer are told apart by their errors.
TEST(HotKeysX11Open, NeedsADisplay) {
    const char* saved = std::getenv("DISPLAY");
    const std::string display = saved != nullptr ? saved : "";
    ::unsetenv("DISPLAY");
    EXPECT_EQ(open_hot_keys({}).error(), HotKeyError::NoDisplay);
    ::setenv("DISPLAY", ":9876", 1);
    EXPECT_EQ(open_hot_keys({}).error(), HotKeyError::ConnectionLost);
    ::setenv("DISPLAY", display.c_str(), 1);
}

// Whether a thread of this process bears `name`.
bool thread_running(std::string_view name) {
    // With an error code the loop does not throw when the folder cannot be opened; it runs zero
    // times and the answer is false.
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::string comm;
        // A thread that ends after it was listed leaves comm empty, which matches no name asked
        // for here.
        std::getline(std::ifstream(task.path() / "comm"), comm);
        if (comm == name) {
            return true;
        }
    }
    return false;
}

TEST(HotKeysX11Lost, TheServerGoingEndsTheThreadAndLaterGrabsFail) {
    // A server of its own, so that the one the other tests use stays.
    testing::ChildProcess server({"Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-noreset"},
                                 {.read_output = true, .terminate = true});
    // With -displayfd 1 Xvfb picks a free display and writes its number to standard output when it
    // is ready, so this line also waits for the start. A "5" becomes ":5" below.
    const std::string number = server.line();
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";
    testing::ScopedEnvironment environment;
    environment.set("DISPLAY", ":" + number);
    EventLog log;
    auto opened = open_hot_keys(log.handler());
    ASSERT_TRUE(opened) << describe(opened.error());
    const std::unique_ptr<HotKeyService> keys = std::move(*opened);
    const auto code = keys->key_code("BKSL");
    ASSERT_TRUE(code);
    const HotKeyGrab grab{.key_code = *code, .modifiers = control_shift};
    ASSERT_TRUE(keys->grab(grab));
    // Shows that the name is right; otherwise the check for its absence below would pass for
    // nothing.
    ASSERT_TRUE(thread_running("hot-keys"));

    server.end();
    // The thread notices the lost connection in its own time, so its end is polled for, up to a
    // bound.
    const auto end = std::chrono::steady_clock::now() + testing::x11_wait_bound;
    while (thread_running("hot-keys") && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_FALSE(thread_running("hot-keys"));
    // Other modifiers than the held grab's, so that this is a new grab and not a repeat of one
    // already held.
    EXPECT_EQ(keys->grab({.key_code = *code, .modifiers = hot_key_control}).error(),
              HotKeyError::ConnectionLost);
    // After the loss, ungrab must still return and key names must still resolve. The handler hears
    // nothing, as no key was pressed and the loss itself is no event.
    keys->ungrab(grab);
    EXPECT_TRUE(keys->key_code("BKSL"));
    EXPECT_TRUE(log.events().empty());
}

}  // namespace
}  // namespace vorlamen::platform
