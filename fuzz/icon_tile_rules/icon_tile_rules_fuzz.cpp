// The tile rules on any bytes: the SVG sniff with and without the SVG content type, and the trim,
// tile composition and Lanczos resampling of an image of at most 64 × 64 made from the input
// (two bytes of size, then pixels, repeated as needed). The 32 px tile must be square at its
// size, and a resampled image must have the size asked for.
//
// The target also writes a document of its own from the input: byte order marks, white space
// (ASCII and other), a head from a table in any letter case, then the input as its body. Within
// the sniffed bytes it is an SVG drawing exactly when its head opens a drawing ("<svg", or
// "<?xml" with "<svg" in the sniffed bytes), whatever its letter case.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "icons/tile_rules.h"

using namespace vorlamen;

namespace {

std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

// The document written from the input, and whether it is an SVG drawing.
void written_document_sniffs_as_built(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return;
    }
    static constexpr std::string_view spaces[] = {" ",        "\t",           "\n",          "\r",
                                                  "\xc2\xa0", "\xe2\x80\x83", "\xe3\x80\x80"};
    static constexpr std::string_view heads[] = {
        "<svg ", "<svg>",        "<?xml version=\"1.0\"?>", "<html>", "<!doctype svg>", "<sv",
        "svg",   "<?xml?><svg/>"};
    const std::uint8_t shape = data[0];
    const std::uint8_t cases = data[1];
    std::string document;
    for (int i = 0; i < (shape & 3); ++i) {
        document += "\xef\xbb\xbf";
    }
    for (int i = 0; i < ((shape >> 2) & 7); ++i) {
        document += spaces[(cases + i) % std::size(spaces)];
    }
    const std::size_t head_at = document.size();
    std::string head(heads[(shape >> 5) % std::size(heads)]);
    for (std::size_t i = 0; i < head.size(); ++i) {
        if (((cases >> (i % 8)) & 1) != 0 && head[i] >= 'a' && head[i] <= 'z') {
            head[i] = static_cast<char>(head[i] - 'a' + 'A');
        }
    }
    document += head;
    document.append(reinterpret_cast<const char*>(data + 2), size - 2);
    const std::string sniffed =
        lowered(std::string_view(document).substr(head_at, icons::svg_sniff_bytes - head_at));
    const bool drawing = sniffed.starts_with("<svg") || (sniffed.starts_with("<?xml") &&
                                                         sniffed.find("<svg") != std::string::npos);
    const std::span written(reinterpret_cast<const std::uint8_t*>(document.data()),
                            document.size());
    fuzz::require(icons::is_svg_bytes(written, std::nullopt) == drawing);
    fuzz::require(icons::is_svg_bytes(written, std::string("image/svg+xml")) ==
                  (drawing || sniffed.starts_with("<")));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    written_document_sniffs_as_built(data, size);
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
