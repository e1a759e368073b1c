#include "platform/hot_keys.h"

namespace vorlamen::platform {

std::string_view describe(HotKeyError error) noexcept {
    switch (error) {
        case HotKeyError::NoDisplay:
            return "no X11 display";
        case HotKeyError::ConnectionLost:
            return "the connection to the X server is closed";
        case HotKeyError::NoKeyboardExtension:
            return "the X server has no keyboard extension";
        case HotKeyError::NoKeyboardMap:
            return "the X server's keyboard map could not be read";
        case HotKeyError::NoThread:
            return "could not start the hot-key thread";
        case HotKeyError::AlreadyGrabbed:
            return "another program already uses this key combination";
        case HotKeyError::NoSuchKey:
            return "this keyboard has no such key";
        case HotKeyError::NoSuchModifier:
            return "this keyboard has no such modifier";
        case HotKeyError::InvalidModifiers:
            return "the modifiers are not valid";
        case HotKeyError::Refused:
            return "the X server refused the key grab";
    }
    return "unknown hot-key error";
}

std::expected<std::unique_ptr<HotKeyService>, HotKeyError> open_hot_keys(HotKeyHandler) {
    return std::unexpected(HotKeyError::NoDisplay);
}

}  // namespace vorlamen::platform
