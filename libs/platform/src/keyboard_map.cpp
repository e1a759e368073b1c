/*
 * Answers two questions about a keyboard layout through xkbcommon: which code a named key has, and
 * which of several named keys types a character. A map holds one counted reference to a keymap
 * plus the index of the layout in effect, and is built from an existing keymap or compiled from a
 * layout name. The character search resolves each name to a code, picks that key's layout and then
 * looks through its levels. A map that was moved from, or built from null, holds no keymap and
 * answers both questions with nullopt.
 */
#include "platform/keyboard_map.h"

#include <xkbcommon/xkbcommon.h>

#include <string>
#include <utility>

namespace vorlamen::platform {

// Takes a reference of its own, so the caller keeps its reference and still has to release it.
KeyboardMap::KeyboardMap(xkb_keymap* keymap, std::uint32_t layout) noexcept
    : keymap_(keymap != nullptr ? xkb_keymap_ref(keymap) : nullptr), layout_(layout) {}

KeyboardMap::KeyboardMap(KeyboardMap&& other) noexcept
    : keymap_(std::exchange(other.keymap_, nullptr)), layout_(other.layout_) {}

KeyboardMap& KeyboardMap::operator=(KeyboardMap&& other) noexcept {
    // Without this test a self-move would release the keymap and then go on using it.
    if (this != &other) {
        if (keymap_ != nullptr) {
            xkb_keymap_unref(keymap_);
        }
        keymap_ = std::exchange(other.keymap_, nullptr);
        layout_ = other.layout_;
    }
    return *this;
}

KeyboardMap::~KeyboardMap() {
    if (keymap_ != nullptr) {
        xkb_keymap_unref(keymap_);
    }
}

std::optional<KeyboardMap> KeyboardMap::from_layout_name(std::string_view layout) {
    const std::string name(layout);
    // xkbcommon reads a C string, so an embedded zero would cut the name short and compile a
    // different layout.
    if (name.empty() || name.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    // The environment's XKB_DEFAULT_* must not change what a name compiles to.
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
    if (context == nullptr) {
        return std::nullopt;
    }
    // A name that does not compile is an answer of its own, not worth xkbcommon's lines.
    xkb_context_set_log_level(context, XKB_LOG_LEVEL_CRITICAL);
    const xkb_rule_names names{
        .rules = "evdev", .model = "pc105", .layout = name.c_str(), .variant = "", .options = ""};
    xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    // The keymap holds its own reference to the context, so this one can go, whether or not
    // compiling succeeded.
    xkb_context_unref(context);
    if (keymap == nullptr) {
        return std::nullopt;
    }
    KeyboardMap map(keymap, 0);
    // The map took a second reference; dropping the first leaves the map as sole owner.
    xkb_keymap_unref(keymap);
    return map;
}

std::optional<std::uint32_t> KeyboardMap::key_code(std::string_view key_name) const {
    if (keymap_ == nullptr || key_name.empty()) {
        return std::nullopt;
    }
    const std::string name(key_name);
    const xkb_keycode_t code = xkb_keymap_key_by_name(keymap_, name.c_str());
    if (code == XKB_KEYCODE_INVALID) {
        return std::nullopt;
    }
    return code;
}

namespace {

// Whether some level of `code` in `layout` that types `character` is reached with no modifier
// or Shift alone.
bool types_without_more_than_shift(xkb_keymap* keymap, xkb_keycode_t code,
                                   xkb_layout_index_t layout, char32_t character,
                                   xkb_mod_mask_t shift) {
    const xkb_level_index_t levels = xkb_keymap_num_levels_for_key(keymap, code, layout);
    for (xkb_level_index_t level = 0; level < levels; ++level) {
        const xkb_keysym_t* syms = nullptr;
        const int count = xkb_keymap_key_get_syms_by_level(keymap, code, layout, level, &syms);
        bool types = false;
        for (int i = 0; i < count; ++i) {
            if (xkb_keysym_to_utf32(syms[i]) == static_cast<std::uint32_t>(character)) {
                types = true;
            }
        }
        if (!types) {
            continue;
        }
        xkb_mod_mask_t masks[32];
        const std::size_t mask_count =
            xkb_keymap_key_get_mods_for_level(keymap, code, layout, level, masks, std::size(masks));
        for (std::size_t i = 0; i < mask_count; ++i) {
            // With Shift as bit 0, masks 0 and 1 pass, while 0x81 leaves 0x80 and fails. When the
            // keymap has no Shift, shift is 0 and only the empty mask passes.
            if ((masks[i] & ~shift) == 0) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

// Returns an index into key_names, not a key code. When several keys type the character the lowest
// code wins, whatever the order of names: codes 52 and 38 give index 1.
std::optional<std::size_t> KeyboardMap::key_typing(
    char32_t character, std::span<const std::string_view> key_names) const {
    // xkb_keysym_to_utf32 gives 0 for a keysym without a character, so searching for 0 would match
    // such keys.
    if (keymap_ == nullptr || character == 0) {
        return std::nullopt;
    }
    const xkb_mod_index_t shift_index = xkb_keymap_mod_get_index(keymap_, XKB_MOD_NAME_SHIFT);
    const xkb_mod_mask_t shift = shift_index == XKB_MOD_INVALID ? 0 : (1U << shift_index);
    std::optional<std::size_t> best;
    xkb_keycode_t best_code = 0;
    for (std::size_t i = 0; i < key_names.size(); ++i) {
        const auto code = key_code(key_names[i]);
        if (!code) {
            continue;
        }
        const xkb_layout_index_t layouts = xkb_keymap_num_layouts_for_key(keymap_, *code);
        if (layouts == 0) {
            continue;
        }
        // A key with fewer layouts than the one in effect wraps around, as the server does.
        const xkb_layout_index_t layout = layout_ % layouts;
        if (types_without_more_than_shift(keymap_, *code, layout, character, shift) &&
            (!best || *code < best_code)) {
            best = i;
            best_code = *code;
        }
    }
    return best;
}

}  // namespace vorlamen::platform
