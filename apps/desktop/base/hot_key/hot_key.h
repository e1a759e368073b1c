#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The global shortcut's key combination and the hot key it stands for: the key names, which of
// them may be a shortcut's key, the X key each one is, and how a character key follows the
// keyboard layout. Qt-free and pure; the grab itself is the hot-key service's.
namespace vorlamen::shell::shortcut {

// One key combination as `shortcut.json` keeps it: a key name ("Backslash", "KeyA", "F10") and
// four modifiers. `command` is the Super (Windows) key, `option` is Alt.
struct KeyCombo {
    std::string key;
    bool command = false;
    bool shift = false;
    bool option = false;
    bool control = false;

    bool operator==(const KeyCombo&) const = default;
};

// Ctrl+Shift+Backslash: the shortcut of a missing or unusable file, and of a reset.
[[nodiscard]] KeyCombo default_key_combo();

// How many key names there are; key numbers run from 0 to `key_count - 1`.
inline constexpr std::size_t key_count = 216;

// Modifier bits of a hot key. Part of its id, so never renumber.
inline constexpr std::uint32_t alt_bit = 0x1;
inline constexpr std::uint32_t ctrl_bit = 0x8;
inline constexpr std::uint32_t meta_bit = 0x40;
inline constexpr std::uint32_t shift_bit = 0x200;

// A combination that can be grabbed: the key's number in the key name order, the modifier bits,
// and the X keycode once it was looked up in a keymap (0 before).
struct HotKey {
    std::uint8_t key = 0;
    std::uint32_t modifiers = 0;
    std::uint32_t key_code = 0;

    // The key number plus the modifier bits times 65536.
    [[nodiscard]] std::uint32_t id() const noexcept { return key + modifiers * 65536U; }

    bool operator==(const HotKey&) const = default;
};

// The key name of a number below `key_count` ("Backslash" for 1), in its first spelling.
[[nodiscard]] std::string_view key_name(std::uint8_t key) noexcept;

// The number of a key name, exact and case-sensitive; the second spellings "MediaSelect",
// "VolumeDown", "VolumeMute" and "VolumeUp" give the numbers of their first ones. None for a
// name outside the order ("keya", "OSLeft").
[[nodiscard]] std::optional<std::uint8_t> key_number(std::string_view name) noexcept;

// The XKB name of the key, as in xkb-data's evdev keycodes ("BKSL" for "Backslash", "LSGT" for
// "IntlBackslash", "FK13" for "F13"), by which the keycode is looked up in the keyboard's keymap.
// None for the keys that may be a shortcut's key yet have no key of their own ("Lang1", "F25",
// "Copy", …): grabbing those fails with `no_key_code_text`. Also none for the refused keys.
[[nodiscard]] std::optional<std::string_view> xkb_key_name(std::uint8_t key) noexcept;

// The XKB names of the keys that type characters, keys 0 to 49 (the three Intl keys included),
// indexed by key number: the keys a character key may move to when the layout changes.
[[nodiscard]] std::span<const std::string_view> character_key_xkb_names() noexcept;

// "Unknown VKCode for " and the key name: the error of grabbing a key that `xkb_key_name` gives
// none for. The text is the same wherever the file is read.
[[nodiscard]] std::string no_key_code_text(std::uint8_t key);

// The hot key of `combo`: none unless Ctrl, Alt or Super is held (Shift alone is not enough),
// and none for a key name outside the order or one that cannot be a shortcut's key (the
// modifier and lock keys, "Fn", "FnLock"). The keycode is left at 0.
[[nodiscard]] std::optional<HotKey> hot_key_from_combo(const KeyCombo& combo);

// The character a key types on a US layout (U+005C for "Backslash", 'z' for "KeyZ"); none for
// keys without one, the three Intl keys included.
[[nodiscard]] std::optional<char32_t> layout_character(std::uint8_t key) noexcept;

// The keyboard's answer for `character`: the index in `key_names` (XKB names) of the key that
// types it in the current layout at a level needing at most Shift, or none. The hot-key
// service's `key_typing`.
using KeyTypingLookup = std::function<std::optional<std::size_t>(
    char32_t character, std::span<const std::string_view> key_names)>;

// As `hot_key_from_combo`, then a character key becomes the key that types its character in the
// current layout (`typing` answers), when that key is one of the character keys; otherwise, and
// for every other key, the key stays. The Shift the layout may need is not added.
[[nodiscard]] std::optional<HotKey> hot_key_for_layout(const KeyCombo& combo,
                                                       const KeyTypingLookup& typing);

}  // namespace vorlamen::shell::shortcut
