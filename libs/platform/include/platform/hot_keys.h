#pragma once

// System-wide hot keys: key combinations grabbed on the X server, so that a press reaches this
// program whichever window has the keyboard.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

namespace vorlamen::platform {

// Modifier bits of a grab; any mix of them. Alt and Meta are the modifiers the server's
// modifier mapping gives to Alt_L and Super_L.
inline constexpr std::uint32_t hot_key_alt = 0x1;
inline constexpr std::uint32_t hot_key_control = 0x8;
inline constexpr std::uint32_t hot_key_meta = 0x40;
inline constexpr std::uint32_t hot_key_shift = 0x200;
inline constexpr std::uint32_t hot_key_modifier_mask =
    hot_key_alt | hot_key_control | hot_key_meta | hot_key_shift;

enum class HotKeyError {
    NoDisplay,            // no X11 display to connect to
    ConnectionLost,       // the connection to the X server failed or closed
    NoKeyboardExtension,  // the X server has no usable keyboard extension
    NoKeyboardMap,        // the server's keyboard map could not be read
    NoThread,             // the thread that reads the server could not start
    AlreadyGrabbed,       // another program already uses the combination
    NoSuchKey,            // the key code is not on this keyboard
    NoSuchModifier,       // the keyboard has no modifier for Alt or Meta
    InvalidModifiers,     // bits outside `hot_key_modifier_mask`
    Refused,              // any other refusal by the server
};

// The display text of an error: "another program already uses this key combination" for
// `AlreadyGrabbed`, "this keyboard has no such key" for `NoSuchKey`.
[[nodiscard]] std::string_view describe(HotKeyError error) noexcept;

// One key with its modifiers, as grabbed.
struct HotKeyGrab {
    std::uint32_t key_code = 0;   // the X key code (8 to 255)
    std::uint32_t modifiers = 0;  // `hot_key_*` bits

    friend bool operator==(const HotKeyGrab&, const HotKeyGrab&) = default;
};

struct HotKeyEvent {
    enum class Kind {
        Pressed,        // a grab went down (once until its release: auto-repeat never repeats it)
        Released,       // a grab that went down came up
        LayoutChanged,  // the keyboard map or its active layout changed; `grab` and `time` are 0
    };
    Kind kind = Kind::Pressed;
    HotKeyGrab grab;
    // The X server time of the key event, in milliseconds (what an activation request of this
    // press carries).
    std::uint32_t time = 0;
};

// Runs on the service's own thread, one event at a time; it must not block.
using HotKeyHandler = std::function<void(const HotKeyEvent&)>;

// A connection holding grabs. Calls come from one thread (the handler's thread excepted); the
// key map lookups may run while the service's thread swaps in a changed map: each sees the old
// map or the new one.
class HotKeyService {
  public:
    virtual ~HotKeyService() = default;

    // Grabs `grab` on every screen, whatever the state of CapsLock and NumLock. Fails with
    // `AlreadyGrabbed` when another client holds any part of it (nothing of it stays grabbed),
    // `NoSuchKey`, `NoSuchModifier`, `InvalidModifiers`, or `ConnectionLost` once the server
    // went away. Grabbing what this service already holds succeeds.
    [[nodiscard]] virtual std::expected<void, HotKeyError> grab(HotKeyGrab grab) = 0;

    // Releases `grab`; nothing happens for one this service does not hold.
    virtual void ungrab(HotKeyGrab grab) = 0;

    // The key code of the key with the XKB name `key_name` ("AC01", "BKSL", "FK13"; no angle
    // brackets, aliases resolved) in the current keyboard map; none when the map has no such key.
    [[nodiscard]] virtual std::optional<std::uint32_t> key_code(
        std::string_view key_name) const = 0;

    // Which of the keys named in `key_names` (XKB names as above) types `character` in the
    // current layout at a level needing no modifier but Shift (AltGr never counts): its index in
    // `key_names`. When several do, the one of the lowest key code; none when no listed key does.
    [[nodiscard]] virtual std::optional<std::size_t> key_typing(
        char32_t character, std::span<const std::string_view> key_names) const = 0;
};

// Connects to the X server of `$DISPLAY` and starts the thread "hot-keys" that reads it and
// calls `handler` for every event. Fails with `NoDisplay`, `ConnectionLost`,
// `NoKeyboardExtension`, `NoKeyboardMap` or `NoThread`. Destroying the service releases its
// grabs and joins its thread: no call of `handler` runs or starts afterwards.
[[nodiscard]] std::expected<std::unique_ptr<HotKeyService>, HotKeyError> open_hot_keys(
    HotKeyHandler handler);

}  // namespace vorlamen::platform
