#pragma once

#include <QObject>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/hot_key/hot_key.h"
#include "base/hot_key/preferences.h"
#include "framework/app_context.h"
#include "framework/channel.h"
#include "framework/foreground_task.h"
#include "platform/hot_keys.h"

// The global shortcut: one key combination grabbed on the X server that calls the application up
// from anywhere, kept in `shortcut.json`. Main thread, except where a comment says otherwise.
namespace vorlamen::shell::shortcut {

// The `Shortcuts` global: the hot-key service, the file and the state of the grab.
struct Shortcuts {
    // The connection holding the grab; null when global shortcuts are not supported or the
    // service did not open. Shared by the copies each change makes of this record.
    std::shared_ptr<platform::HotKeyService> service;
    std::filesystem::path path;           // `shortcut.json`
    std::optional<KeyCombo> combination;  // none: switched off
    bool registered = false;              // a hot key of `combination` is grabbed now
    bool supported = false;               // this desktop offers global shortcuts at all
    std::optional<HotKey> hot_key;        // what is grabbed, with its key code
};

// What `set_shortcut` made of a new choice.
enum class SetShortcutOutcome {
    NotRegistered,  // no hot key, or the grab failed: the previous shortcut stays, grabbed again
    NotSaved,       // in force, but `shortcut.json` could not be written: this run only
    Saved,
};

// A copy of what the hosts show: the combination, whether it is grabbed, and whether the
// desktop offers global shortcuts at all.
struct CurrentShortcut {
    std::optional<KeyCombo> combination;
    bool registered = false;
    bool supported = false;

    bool operator==(const CurrentShortcut&) const = default;
};

// Global shortcuts need X11 key grabs: true only for Qt's platform "xcb" outside a Wayland
// session (under XWayland a grab fires only while an X11 window has the focus).
[[nodiscard]] bool global_shortcuts_supported(std::string_view qt_platform,
                                              std::optional<std::string_view> session_type);
// The rule for this process: `QGuiApplication::platformName()` and `$XDG_SESSION_TYPE`.
[[nodiscard]] bool global_shortcuts_supported();

// Grabs `combo` through `shortcuts.service` and stores what is grabbed in `shortcuts.hot_key`;
// `registered` is left to the caller. False, with no log line, when the combination has no hot
// key or there is no service. A key without a key of its own ("F25") or missing from this
// keyboard, and a refused grab, log "vorlamen: could not register the shortcut: " with the
// reason and give false, `hot_key` unchanged.
[[nodiscard]] bool register_shortcut(Shortcuts& shortcuts, const KeyCombo& combo);

// The combination, `registered` and `supported`; none while the global is absent.
[[nodiscard]] std::optional<CurrentShortcut> current_shortcut(const framework::AppGlobals& globals);

// Ungrabs the registered hot key, if any, and clears `registered`.
void unregister_shortcut(framework::AppContext& context);

// When nothing is grabbed and a combination is set: grabs it and sets `registered`.
void resume_shortcut(framework::AppContext& context);

// Switches to `combo` (none: off). A combination without a hot key, or one the grab refuses,
// gives `NotRegistered` with the previous shortcut grabbed again and the file untouched. Else
// the new choice is in force and written to the file through a replacing write (its folder
// created when missing); a failed write is logged ("vorlamen: could not save the shortcut: ")
// and gives `NotSaved`, the old file left byte for byte as it was. `NotRegistered` without the
// global.
[[nodiscard]] SetShortcutOutcome set_shortcut(framework::AppContext& context,
                                              std::optional<KeyCombo> combo);

// After a keyboard layout change: re-grabs the combination when the key that follows the
// layout, or its key code, changed; nothing otherwise.
void refresh_shortcut_for_layout(framework::AppContext& context);

// The service's handler, on the service's thread: sends the time of each press into `presses`
// and hands a layout change to `refresh_shortcut_for_layout` on the main thread. Releases are
// dropped. Never blocks.
void forward_hot_key_press(const platform::HotKeyEvent& event,
                           const framework::Sender<std::uint32_t>& presses,
                           framework::AppContext& context);

// Reads `presses` on the main thread, calling the application up (`toggle_app`) with the time
// of each press, until the channel closes or `owner` goes.
[[nodiscard]] framework::ForegroundTask watch_shortcut_presses(
    framework::AppContext& context, framework::Receiver<std::uint32_t> presses, QObject* owner);

// Opens a hot-key service with the given handler.
using HotKeyOpener =
    std::function<std::expected<std::unique_ptr<platform::HotKeyService>, platform::HotKeyError>(
        platform::HotKeyHandler handler)>;

// Start-up: reads `file` (the default when missing or invalid, silently); when `supported`,
// opens the service with `open` (a failure logs "vorlamen: no global shortcuts: " and the
// error, and the application goes on without); grabs the combination; installs `Shortcuts`;
// and, for the rest of the run, follows layout changes and calls the application up on presses.
void set_up_shortcut(framework::AppContext& context, const std::filesystem::path& file,
                     bool supported, const HotKeyOpener& open);

// The program's start-up: `shortcut.json` in the app data folder, this desktop's
// `global_shortcuts_supported` and the X11 hot-key service.
void set_up_shortcut(framework::AppContext& context);

}  // namespace vorlamen::shell::shortcut
