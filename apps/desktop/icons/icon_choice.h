#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "vault/item/site_icon.h"
#include "vault/store/shared_item.h"

namespace vorlamen::command::form {

// The largest SVG drawn from outside bytes.
inline constexpr std::size_t max_self_contained_svg_bytes = 256 * 1024;

// Whether SVG bytes can be drawn without the renderer reaching anything outside them: at most
// `max_self_contained_svg_bytes`, no DOCTYPE (so no entity), and every `href` or `xlink:href`
// value and every CSS `url(...)` either a "#" fragment or a "data:image/" URI. Case-insensitive
// and linear in the bytes; a value it cannot read (unquoted, unclosed) makes it false.
[[nodiscard]] bool svg_is_self_contained(std::span<const std::uint8_t> svg);

// How long an icon kept on a login counts as fresh: 90 days, in milliseconds.
inline constexpr std::int64_t vault_icon_fresh_ms = 7'776'000'000;
// The largest icon data the form decodes into a picture; a larger icon is kept without one.
inline constexpr std::size_t max_picture_bytes = 1024 * 1024;

// The decoder for an icon's media type.
enum class PictureFormat : std::uint8_t { Png = 0, Jpeg = 1, Webp = 2, Svg = 3 };

// "image/png", "image/jpeg", "image/webp" and "image/svg+xml", exactly; none for any other type
// ("image/gif" included).
[[nodiscard]] std::optional<PictureFormat> picture_format_of(std::string_view media_type) noexcept;

// The icon a new login for `site` (a site key) takes from the vault: among the live logins whose
// own site key and icon site both equal `site`, with a fetch time and tile 2, fresh at `now`
// (`now - fetched_at` saturates; a time in the future is fresh), the one fetched last; on equal
// times the later in `items`. None when no login qualifies.
[[nodiscard]] std::optional<vault::SiteIcon> choose_vault_icon(
    std::span<const vault::SharedItem> items, std::string_view site, std::int64_t now);

}  // namespace vorlamen::command::form
