/*
 * Gives each test its own folder, an application context and a start-up that runs over an
 * in-memory key service. `start` has to run before `hot_keys_`, `grab` or `shortcuts` is used: the
 * factory it passes creates the fake, keeps a plain pointer to it and gives the ownership away.
 * Opening the first window is replaced by a counter, so a test can see the application being
 * called up without any window.
 */
#pragma once

// The set-up the shortcut tests share: a context, a temporary data folder, and the shortcut set
// up over a `FakeHotKeys` the test keeps a pointer to.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "framework/app_context.h"
#include "framework/testing/fake_scheduler.h"
#include "platform/testing/fake_hot_keys.h"
#include "shared/forward/forward.h"
#include "shared/shortcut/shortcuts.h"

namespace vorlamen::shell::shortcut::testing {

class ShortcutTest : public ::testing::Test {
  protected:
    ShortcutTest() {
        char pattern[] = "/tmp/vorlamen-shortcut-XXXXXX";
        // `mkdtemp` fills in the X's in place, which is why the pattern is a writable array; the
        // path is then copied into `folder_`.
        folder_ = ::mkdtemp(pattern);
        file_ = shortcut_path(folder_);
        set_open_first_window(context_, [this](framework::AppContext&) { opened_ += 1; });
    }
    ~ShortcutTest() override {
        // With an error code `remove_all` reports a failure without throwing, and an exception
        // leaving a destructor would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    // Runs the start-up with `shortcut.json` holding `contents` (none: no file).
    void start(std::optional<std::string_view> contents = std::nullopt, bool supported = true,
               std::string_view layout = "us",
               std::optional<platform::HotKeyError> open_error = std::nullopt) {
        // Written before the set-up, which takes the stored shortcut from this file.
        if (contents) {
            write_file(*contents);
        }
        // The factory captures its own copy, so it does not depend on how long the caller's view
        // stays valid.
        const std::string layout_name(layout);
        set_up_shortcut(
            context_, file_, supported,
            [this, layout_name, open_error](platform::HotKeyHandler handler)
                -> std::expected<std::unique_ptr<platform::HotKeyService>, platform::HotKeyError> {
                // Counted before the error branch, so a failed opening counts too.
                opened_services_ += 1;
                if (open_error) {
                    return std::unexpected(*open_error);
                }
                auto service = std::make_unique<platform::testing::FakeHotKeys>(std::move(handler),
                                                                                layout_name);
                // Taken before the ownership moves out. Another `start` points it at the new fake.
                hot_keys_ = service.get();
                return service;
            });
    }

    void write_file(std::string_view contents) {
        // The temporary stream closes at the end of the statement, so the contents are in the file
        // before the next one runs.
        std::ofstream(file_, std::ios::binary) << contents;
    }
    [[nodiscard]] std::optional<std::string> file_text() const {
        std::ifstream in(file_, std::ios::binary);
        // A missing file gives none, while an empty file gives an empty string.
        if (!in) {
            return std::nullopt;
        }
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    [[nodiscard]] const Shortcuts& shortcuts() const {
        const auto* found = context_.globals().find<Shortcuts>();
        EXPECT_NE(found, nullptr);
        return *found;
    }

    // The grab of `key` (an XKB name) with `modifiers` in the fake's current map.
    [[nodiscard]] platform::HotKeyGrab grab(std::string_view xkb_name,
                                            std::uint32_t modifiers) const {
        // Looked up by name in the fake's layout, so the same name may give another code under
        // another layout.
        const auto code = hot_keys_->key_code(xkb_name);
        EXPECT_TRUE(code.has_value()) << xkb_name;
        return {.key_code = code.value_or(0), .modifiers = modifiers};
    }

    // Runs what other threads and channels posted to the main thread.
    static void deliver() {
        // Handling one event may post another, so several rounds are run; the fixed number keeps
        // an endless chain from hanging the test.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    // The flags are easy to swap: Ctrl+Shift+K is `combo("KeyK", false, true, false, true)`.
    static KeyCombo combo(std::string key, bool command, bool shift, bool option, bool control) {
        return KeyCombo{std::move(key), command, shift, option, control};
    }

    static constexpr std::uint32_t ctrl = platform::hot_key_control;
    static constexpr std::uint32_t ctrl_shift = platform::hot_key_control | platform::hot_key_shift;
    static constexpr std::uint32_t ctrl_alt = platform::hot_key_control | platform::hot_key_alt;

    // Declared before `context_`, which is built with it and is destroyed first.
    framework::testing::FakeScheduler scheduler_;
    // Needs the application object to exist before the fixture is constructed.
    framework::AppContext context_{*framework::Application::instance(), scheduler_};
    std::filesystem::path folder_;
    std::filesystem::path file_;
    platform::testing::FakeHotKeys* hot_keys_ = nullptr;  // owned by the `Shortcuts` global
    int opened_services_ = 0;
    int opened_ = 0;  // first windows opened by calling the application up
};

}  // namespace vorlamen::shell::shortcut::testing
