// The bridge's thumbnails of identity avatars on arbitrary bytes, as sync and shares hand them
// in, under the program's allocation limit for pictures. A thumbnail comes only from 1 byte to
// 4 MiB and is "data:image/jpeg;base64," with the base64 of a JPEG that decodes to 128 x 128.
// A PNG or JPEG whose header, read by the target's own reader, declares a side past 4096, or
// more than 64 MiB decoded (`least_decoded_bytes`), is refused, and so is an ICO one of whose PNG
// entries declares that, whatever its directory says, and a GIF whose screen does.

#include <QByteArray>
#include <QImage>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/qt_thumbnailer.h"
#include "fuzz_check.h"
#include "image_header.h"
#include "picture_limit.h"

namespace {

using vorlamen::fuzz::require;
namespace desktop_bridge = vorlamen::desktop_bridge;

constexpr std::string_view prefix = "data:image/jpeg;base64,";

bool is_base64(std::string_view text) {
    if (text.empty() || text.size() % 4 != 0) {
        return false;
    }
    const std::size_t data = text.find_first_of('=');
    const std::size_t end = data == std::string_view::npos ? text.size() : data;
    if (text.size() - end > 2 || text.find_first_not_of('=', end) != std::string_view::npos) {
        return false;
    }
    for (std::size_t i = 0; i < end; ++i) {
        const char c = text[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '+' || c == '/')) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    desktop_bridge::QtAvatarThumbnailer thumbnailer;
    const std::optional<std::string> url = thumbnailer.thumbnail_data_url("image/png", bytes);
    if (bytes.empty() || bytes.size() > desktop_bridge::max_avatar_bytes) {
        require(!url);
    }
    std::vector<vorlamen::fuzz::DeclaredSize> declared = vorlamen::fuzz::ico_png_sizes(bytes);
    for (const auto& own :
         {vorlamen::fuzz::declared_size(bytes), vorlamen::fuzz::declared_gif_screen(bytes)}) {
        if (own) {
            declared.push_back(*own);
        }
    }
    for (const auto& header : declared) {
        const auto side = static_cast<std::uint32_t>(desktop_bridge::max_avatar_side);
        const auto decoded = vorlamen::fuzz::least_decoded_bytes(header);
        if (header.width > side || header.height > side ||
            (decoded &&
             *decoded > static_cast<std::uint64_t>(desktop_bridge::max_avatar_decoded_bytes))) {
            require(!url);
        }
    }
    if (!url) {
        return 0;
    }
    require(url->starts_with(prefix));
    const std::string_view encoded = std::string_view(*url).substr(prefix.size());
    require(is_base64(encoded));
    const QByteArray jpeg =
        QByteArray::fromBase64(QByteArray(encoded.data(), static_cast<qsizetype>(encoded.size())),
                               QByteArray::AbortOnBase64DecodingErrors);
    require(jpeg.startsWith("\xff\xd8\xff"));
    QImage image;
    require(image.loadFromData(jpeg, "JPEG"));
    require(image.width() == desktop_bridge::thumbnail_side &&
            image.height() == desktop_bridge::thumbnail_side);
    return 0;
}
