// The site icon decoders on arbitrary bytes, as a fetched icon file or the icon data of a shared
// item: `decode_icon_pixels` and `normalize_icon`, with no content type and, for bytes that start
// with "<", with an SVG one. A decoding is RGBA pixels of its size within the side bound (an SVG
// drawn with its longest side 128); a PNG or JPEG whose header, read by the target's own reader,
// declares a side past the bound, or more than the decoded bytes bound (`least_decoded_bytes`),
// is refused, and one that decodes has the declared size; so is an ICO one of whose PNG entries
// declares that, whatever its directory says, and a GIF whose screen does. All under the program's
// allocation limit. A tile is a PNG of at most the tile bytes that decodes again to a square of one
// of the tile sizes, and comes only from bytes that decode.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "fuzz_check.h"
#include "icons/normalize_icon.h"
#include "icons/tile_rules.h"
#include "image_header.h"
#include "picture_limit.h"

namespace {

using vorlamen::fuzz::require;
namespace icons = vorlamen::icons;

bool is_tile_size(int side) {
    return std::find(icons::tile_sizes.begin(), icons::tile_sizes.end(), side) !=
           icons::tile_sizes.end();
}

void check(std::span<const std::uint8_t> bytes, const std::optional<std::string>& content_type) {
    const std::optional<icons::RgbaImage> pixels = icons::decode_icon_pixels(bytes, content_type);
    const bool svg = icons::is_svg_bytes(bytes, content_type);
    if (pixels) {
        require(pixels->width >= 1 && pixels->height >= 1);
        require(pixels->pixels.size() == std::size_t{4} * static_cast<std::size_t>(pixels->width) *
                                             static_cast<std::size_t>(pixels->height));
        if (svg) {
            require(std::max(pixels->width, pixels->height) == 128);
        } else {
            require(pixels->width <= icons::max_decoded_side &&
                    pixels->height <= icons::max_decoded_side);
        }
    }
    const auto past_bounds = [](const vorlamen::fuzz::DeclaredSize& declared) {
        const auto bound = static_cast<std::uint32_t>(icons::max_decoded_side);
        const auto decoded = vorlamen::fuzz::least_decoded_bytes(declared);
        return declared.width > bound || declared.height > bound ||
               (decoded && *decoded > static_cast<std::uint64_t>(icons::max_decoded_bytes));
    };
    if (!svg) {
        auto headers = vorlamen::fuzz::ico_png_sizes(bytes);
        if (const auto screen = vorlamen::fuzz::declared_gif_screen(bytes)) {
            headers.push_back(*screen);
        }
        for (const auto& header : headers) {
            if (past_bounds(header)) {
                require(!pixels);
            }
        }
    }
    if (const auto declared = vorlamen::fuzz::declared_size(bytes); declared && !svg) {
        if (past_bounds(*declared)) {
            require(!pixels);
        }
        if (pixels) {
            const auto width = static_cast<std::uint32_t>(pixels->width);
            const auto height = static_cast<std::uint32_t>(pixels->height);
            // A JPEG's orientation may turn it.
            require((width == declared->width && height == declared->height) ||
                    (declared->format == vorlamen::fuzz::DeclaredSize::Format::Jpeg &&
                     width == declared->height && height == declared->width));
        }
    }

    const std::optional<icons::NormalizedIcon> tile = icons::normalize_icon(bytes, content_type);
    if (!tile) {
        return;
    }
    require(pixels.has_value());
    require(tile->media_type == icons::tile_media_type);
    require(!tile->png.empty() && tile->png.size() <= icons::max_tile_bytes);
    require(vorlamen::fuzz::is_png_signature(tile->png));
    const std::optional<icons::RgbaImage> again =
        icons::decode_icon_pixels(tile->png, std::nullopt);
    require(again.has_value());
    require(again->width == again->height && is_tile_size(again->width));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    check(bytes, std::nullopt);
    if (!bytes.empty() && bytes.front() == '<') {
        check(bytes, std::string("image/svg+xml"));
    }
    return 0;
}
