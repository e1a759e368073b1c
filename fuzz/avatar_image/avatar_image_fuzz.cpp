// The decoder of people's pictures on arbitrary bytes, as the server hands them out. A picture
// comes only from bytes with the PNG or the JPEG signature and fits 256 × 256; a header that the
// target's own reader finds declaring a side past 4096, or more than 2048 × 2048 pixels, is
// refused; a declared size within 256 a side is decoded as it is (a JPEG's orientation may turn
// it), a larger one scaled down until its longer side is 256.

#include <QImage>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "fuzz_check.h"
#include "image_header.h"
#include "settings/stores/avatar_image.h"

namespace {

using vorlamen::fuzz::require;
namespace settings = vorlamen::settings;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const std::optional<QImage> image = settings::avatar_image(bytes);
    const bool png =
        size >= 4 && data[0] == 0x89 && data[1] == 'P' && data[2] == 'N' && data[3] == 'G';
    const bool jpeg = size >= 2 && data[0] == 0xff && data[1] == 0xd8;
    if (!png && !jpeg) {
        require(!image);
        return 0;
    }
    if (image) {
        require(!image->isNull());
        require(image->width() >= 1 && image->height() >= 1);
        require(image->width() <= settings::avatar_decode_side &&
                image->height() <= settings::avatar_decode_side);
    }
    const auto declared = vorlamen::fuzz::declared_size(bytes);
    if (!declared) {
        return 0;
    }
    const auto bound = static_cast<std::uint32_t>(settings::max_avatar_side);
    if (declared->width > bound || declared->height > bound ||
        std::uint64_t{declared->width} * declared->height > settings::max_avatar_pixels) {
        require(!image);
    }
    if (!image) {
        return 0;
    }
    const auto width = static_cast<std::uint32_t>(image->width());
    const auto height = static_cast<std::uint32_t>(image->height());
    const bool turnable = declared->format == vorlamen::fuzz::DeclaredSize::Format::Jpeg;
    const auto side = static_cast<std::uint32_t>(settings::avatar_decode_side);
    if (declared->width <= side && declared->height <= side) {
        require((width == declared->width && height == declared->height) ||
                (turnable && width == declared->height && height == declared->width));
    } else {
        require(std::max(width, height) == side);
    }
    return 0;
}
