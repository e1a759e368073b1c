#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace vorlamen::command::form {

// The largest SVG drawn from outside bytes.
inline constexpr std::size_t max_self_contained_svg_bytes = 256 * 1024;

// Whether SVG bytes can be drawn without the renderer reaching anything outside them: at most
// `max_self_contained_svg_bytes`, no DOCTYPE (so no entity), and every `href` or `xlink:href`
// value and every CSS `url(...)` either a "#" fragment or a "data:image/" URI. Case-insensitive
// and linear in the bytes; a value it cannot read (unquoted, unclosed) makes it false.
[[nodiscard]] bool svg_is_self_contained(std::span<const std::uint8_t> svg);

}  // namespace vorlamen::command::form
