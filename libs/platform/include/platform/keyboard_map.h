#pragma once

// Lookups in a compiled keyboard map (xkbcommon), with no display.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

struct xkb_keymap;

namespace vorlamen::platform {

class KeyboardMap {
  public:
    // Takes `keymap` (its reference is kept; null gives an empty map) and the layout in effect.
    KeyboardMap(xkb_keymap* keymap, std::uint32_t layout) noexcept;
    KeyboardMap(KeyboardMap&& other) noexcept;
    KeyboardMap& operator=(KeyboardMap&& other) noexcept;
    KeyboardMap(const KeyboardMap&) = delete;
    KeyboardMap& operator=(const KeyboardMap&) = delete;
    ~KeyboardMap();

    // The map of the XKB layout `layout` ("us", "de", "fr", "gb"; the evdev rules, pc105, no
    // variant or options) from the system's keyboard data, or none when it does not compile.
    [[nodiscard]] static std::optional<KeyboardMap> from_layout_name(std::string_view layout);

    // The key code named `key_name` ("AC01"; aliases resolved), or none.
    [[nodiscard]] std::optional<std::uint32_t> key_code(std::string_view key_name) const;

    // The index in `key_names` of the key that types `character` in the layout in effect at a
    // level reached with no modifier or Shift alone; the lowest key code wins among several;
    // none when no listed key does.
    [[nodiscard]] std::optional<std::size_t> key_typing(
        char32_t character, std::span<const std::string_view> key_names) const;

    [[nodiscard]] std::uint32_t layout() const noexcept { return layout_; }

  private:
    xkb_keymap* keymap_ = nullptr;
    std::uint32_t layout_ = 0;
};

}  // namespace vorlamen::platform
