#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/hot_keys.h"
#include "platform/keyboard_map.h"
#include "platform/log.h"

namespace vorlamen::platform::testing {

// A hot-key service with no server: it keeps the grabs it is given, can refuse chosen ones as
// another program's, and fires events on the calling thread. Its key map is compiled from a
// layout name ("us" unless told otherwise).
class FakeHotKeys final : public HotKeyService {
  public:
    explicit FakeHotKeys(HotKeyHandler handler = {}, std::string_view layout = "us")
        : handler_(std::move(handler)), map_(compile(layout)) {}

    [[nodiscard]] std::expected<void, HotKeyError> grab(HotKeyGrab grab) override {
        ++grab_attempts_;
        if (fail_all_) {
            return std::unexpected(*fail_all_);
        }
        if ((grab.modifiers & ~hot_key_modifier_mask) != 0) {
            return std::unexpected(HotKeyError::InvalidModifiers);
        }
        if (std::ranges::find(refused_, grab) != refused_.end()) {
            return std::unexpected(HotKeyError::AlreadyGrabbed);
        }
        if (!holds(grab)) {
            grabs_.push_back(grab);
        }
        return {};
    }

    void ungrab(HotKeyGrab grab) override { std::erase(grabs_, grab); }

    [[nodiscard]] std::optional<std::uint32_t> key_code(std::string_view key_name) const override {
        return map_.key_code(key_name);
    }

    [[nodiscard]] std::optional<std::size_t> key_typing(
        char32_t character, std::span<const std::string_view> key_names) const override {
        return map_.key_typing(character, key_names);
    }

    // --- for tests

    void set_handler(HotKeyHandler handler) { handler_ = std::move(handler); }
    // The grabs held now, in the order they were taken.
    [[nodiscard]] const std::vector<HotKeyGrab>& grabs() const noexcept { return grabs_; }
    [[nodiscard]] bool holds(HotKeyGrab grab) const {
        return std::ranges::find(grabs_, grab) != grabs_.end();
    }
    // Every call of `grab`, refused ones included.
    [[nodiscard]] std::size_t grab_attempts() const noexcept { return grab_attempts_; }
    // Later grabs of `grab` fail with `AlreadyGrabbed`, as if another program held it.
    void refuse(HotKeyGrab grab) { refused_.push_back(grab); }
    void stop_refusing(HotKeyGrab grab) { std::erase(refused_, grab); }
    // Every later grab fails with `error` (none: they work again).
    void fail_every_grab(std::optional<HotKeyError> error) { fail_all_ = error; }

    // Fires a press (and `release` its release) of `grab` to the handler, held or not.
    void press(HotKeyGrab grab, std::uint32_t time = 0) {
        fire({.kind = HotKeyEvent::Kind::Pressed, .grab = grab, .time = time});
    }
    void release(HotKeyGrab grab, std::uint32_t time = 0) {
        fire({.kind = HotKeyEvent::Kind::Released, .grab = grab, .time = time});
    }
    // Swaps in the map of `layout`, then fires `LayoutChanged`.
    void change_layout(std::string_view layout) {
        map_ = compile(layout);
        fire({.kind = HotKeyEvent::Kind::LayoutChanged, .grab = {}, .time = 0});
    }

  private:
    static KeyboardMap compile(std::string_view layout) {
        auto map = KeyboardMap::from_layout_name(layout);
        if (!map) {
            fatal("FakeHotKeys", "the keyboard layout does not compile: " + std::string(layout));
        }
        return std::move(*map);
    }

    void fire(const HotKeyEvent& event) const {
        if (handler_) {
            handler_(event);
        }
    }

    HotKeyHandler handler_;
    KeyboardMap map_;
    std::vector<HotKeyGrab> grabs_;
    std::vector<HotKeyGrab> refused_;
    std::optional<HotKeyError> fail_all_;
    std::size_t grab_attempts_ = 0;
};

}  // namespace vorlamen::platform::testing
