#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vorlamen::icons {

// Tile edges tried in turn until the PNG fits `max_tile_bytes`.
inline constexpr std::array<int, 5> tile_sizes = {128, 96, 64, 48, 32};
inline constexpr std::size_t max_tile_bytes = 8192;
// Bytes looked at to tell an SVG drawing from a raster image.
inline constexpr std::size_t svg_sniff_bytes = 512;
// The number of the tile format these rules make.
inline constexpr std::uint8_t site_icon_tile = 2;

// 8-bit RGBA pixels with straight (not premultiplied) alpha, row after row.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // 4 × width × height bytes

    [[nodiscard]] bool valid() const noexcept;
    friend bool operator==(const RgbaImage&, const RgbaImage&) = default;
};

// A fully transparent image of the given size (both at least 1).
[[nodiscard]] RgbaImage transparent_image(int width, int height);

// Whether `bytes` are an SVG drawing: their first `svg_sniff_bytes`, decoded as UTF-8 with
// byte order marks and leading white space removed and ASCII lower-cased, start with "<svg" or
// "<?xml" and hold "<svg"; or a content type that holds "svg" came with them and they start
// with "<".
[[nodiscard]] bool is_svg_bytes(std::span<const std::uint8_t> bytes,
                                const std::optional<std::string>& content_type);

// Whether bytes that start with the PNG signature hold every chunk they declare, up to "IEND"
// (true for any other bytes). libpng allocates a chunk's declared length before it reads the
// chunk, so a file of a few hundred bytes could otherwise make it take hundreds of MiB.
[[nodiscard]] bool png_chunks_within(std::span<const std::uint8_t> bytes) noexcept;

// Whether every PNG that bytes starting as an ICO embed (an entry whose data starts with the PNG
// signature) passes `png_chunks_within` over the bytes from its start, and declares in its
// header at most `max_side` on each side and `max_bytes` decoded (8 bytes a pixel at 16 bits a
// sample, 4 otherwise); true for any other bytes. An ICO's directory sizes its entries itself,
// and Qt hands a PNG entry to libpng as it is.
[[nodiscard]] bool ico_pngs_within(std::span<const std::uint8_t> bytes, int max_side,
                                   std::int64_t max_bytes) noexcept;

// The logical screen that bytes starting as a GIF ("GIF87a" or "GIF89a") declare, or none. Qt
// decodes a GIF's frame into a canvas of this size, whatever size it reports for the frame.
struct GifScreen {
    int width = 0;
    int height = 0;
};
[[nodiscard]] std::optional<GifScreen> gif_screen(std::span<const std::uint8_t> bytes) noexcept;

// Where the head the sniff looks at starts: after leading byte order marks, then leading
// White_Space, within the first `svg_sniff_bytes`.
[[nodiscard]] std::size_t svg_head_offset(std::span<const std::uint8_t> bytes);

// The canvas an SVG of `width` × `height` user units is drawn on: longest side 128, each side
// rounded half away from zero and at least 1. Nothing when the size gives no finite positive
// scale.
struct CanvasSize {
    int width = 0;
    int height = 0;
    double scale = 0;
};
[[nodiscard]] std::optional<CanvasSize> svg_canvas_size(double width, double height) noexcept;

struct CropBox {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const CropBox&, const CropBox&) = default;
};

// The pixels a tile is made from: the whole image when every pixel is opaque, else the
// smallest box holding every pixel whose alpha is not 0.
struct PreparedPixels {
    RgbaImage image;
    bool opaque = false;
};
// Nothing for an invalid image or one without a visible pixel.
[[nodiscard]] std::optional<PreparedPixels> prepare_pixels(RgbaImage image);
// The smallest box of pixels with alpha above 0; nothing when there is none.
[[nodiscard]] std::optional<CropBox> visible_box(const RgbaImage& image);
[[nodiscard]] RgbaImage crop(const RgbaImage& image, const CropBox& box);

// Where a prepared image goes in a tile of `size`: scaled to `scaled_width` × `scaled_height`,
// then, when opaque, the tile is the square cut at (`x`, `y`) of the scaled image (it covers
// the square); when transparent, the scaled image (fitting 0.625 of the edge) is drawn at
// (`x`, `y`) on a transparent square.
struct TilePlacement {
    int scaled_width = 0;
    int scaled_height = 0;
    int x = 0;
    int y = 0;
    friend bool operator==(const TilePlacement&, const TilePlacement&) = default;
};
[[nodiscard]] TilePlacement tile_placement(int width, int height, bool opaque, int size) noexcept;

// Lanczos resampling (a windowed sinc of support 3, widened by the reduction factor when
// shrinking), one direction after the other, colours weighted by their alpha (as premultiplied
// pixels are) so that transparent pixels lend no colour, each pass held to 0..255.
// `width` and `height` at least 1; an invalid image gives a transparent one of that size.
[[nodiscard]] RgbaImage lanczos_resize(const RgbaImage& image, int width, int height);

// An opaque image covers its tile, so of one more than this many times longer than wide only
// the middle shows: it is cut to this ratio first, which keeps the image resampled for a tile
// within this many tiles (a 2048 × 1 line would otherwise be scaled to 262144 × 128).
inline constexpr int max_cover_ratio = 8;

// The `size` × `size` tile of prepared pixels.
[[nodiscard]] RgbaImage compose_tile(const PreparedPixels& prepared, int size);

}  // namespace vorlamen::icons
