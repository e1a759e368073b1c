// The tile rules on any bytes: the SVG sniff with and without the SVG content type, and the trim,
// tile composition and Lanczos resampling of an image of at most 64 × 64 made from the input
// (two bytes of size, then pixels, repeated as needed). The 32 px tile must be square at its
// size, and a resampled image must have the size asked for.

#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz_check.h"
#include "icons/tile_rules.h"

using namespace vorlamen;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span bytes(data, size);
    const bool svg = icons::is_svg_bytes(bytes, std::nullopt);
    const bool typed_svg = icons::is_svg_bytes(bytes, std::string("image/svg+xml"));
    fuzz::require(!svg || typed_svg);
    if (size < 3) {
        return 0;
    }
    const int width = 1 + data[0] % 64;
    const int height = 1 + data[1] % 64;
    icons::RgbaImage image = icons::transparent_image(width, height);
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        image.pixels[i] = data[2 + i % (size - 2)];
    }
    const auto prepared = icons::prepare_pixels(image);
    if (prepared) {
        // The smallest tile: the same rules as the others at a fraction of the work.
        const auto tile = icons::compose_tile(*prepared, 32);
        fuzz::require(tile.valid() && tile.width == 32 && tile.height == 32);
    }
    const int to_width = 1 + data[size - 1] % 64;
    const int to_height = 1 + data[size / 2] % 64;
    const auto resized = icons::lanczos_resize(image, to_width, to_height);
    fuzz::require(resized.valid() && resized.width == to_width && resized.height == to_height);
    return 0;
}
