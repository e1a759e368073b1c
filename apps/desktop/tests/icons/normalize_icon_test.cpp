// Tiles from icon files that ImageMagick makes at test time, with rsvg-convert as the second
// opinion on SVG drawing; hostile files stand in for the fuzz build, which has no Qt.

#include "icons/normalize_icon.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <random>

#include "framework/picture_bound.h"
#include "icons/page_fetch.h"
#include "icons/site_icon_task.h"
#include "icons/testing/test_site.h"
#include "platform/testing/largest_allocation.h"
#include "sync/client/api_runtime.h"

namespace vorlamen::icons {
namespace {

using Bytes = std::vector<std::uint8_t>;

class NormalizeIconTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test processes that run side by side apart. Without it, one
        // process's TearDown could delete files another is still reading.
        folder_ = std::filesystem::path(VORLAMEN_ICONS_SCRATCH) / std::to_string(::getpid());
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // The file ImageMagick's `convert ARGUMENTS NAME` writes.
    // `name` may start with ImageMagick's format prefix ("PNG32:").
    Bytes convert(const std::string& arguments, const std::string& name) {
        // Splits "PNG32:margin.png" into the prefix "PNG32:" and the file name "margin.png". The
        // prefix has to stand before the whole path, because ImageMagick looks for the format at
        // the start of the argument. A name without a colon gives an empty prefix, and the
        // extension then picks the format.
        const std::size_t colon = name.find(':');
        const std::string prefix = colon == std::string::npos ? "" : name.substr(0, colon + 1);
        const auto path = folder_ / name.substr(prefix.size());
        // The command goes through a shell, so callers must quote for one. A colour that begins a
        // word, such as '#cc3300', needs quotes or the shell takes the rest as a comment; in
        // xc:#3366cc the # is inside a word and needs none.
        const std::string command = std::string(VORLAMEN_CONVERT) + " " + arguments + " " + prefix +
                                    path.string() + " >/dev/null 2>&1";
        // A failed command is recorded but doesn't end the test here. If no file was written, the
        // caller gets empty bytes.
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return read(path);
    }

    // Draws the SVG at exactly width x height pixels and gives back the PNG. The two file names
    // are fixed, so a second call in the same test overwrites the first drawing.
    Bytes write_and_rsvg(const std::string& svg, int width, int height) {
        const auto in = folder_ / "drawing.svg";
        const auto out = folder_ / "drawing.png";
        // The stream is a temporary, destroyed at the end of this statement. That flushes and
        // closes the file before rsvg-convert opens it.
        std::ofstream(in) << svg;
        const std::string command = std::string(VORLAMEN_RSVG_CONVERT) + " -w " +
                                    std::to_string(width) + " -h " + std::to_string(height) +
                                    " -o " + out.string() + " " + in.string();
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return read(out);
    }

    // A file that can't be opened reads as no bytes at all, with no error of its own.
    static Bytes read(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }

    std::filesystem::path folder_;
};

Bytes bytes_of(const std::string& text) {
    return {text.begin(), text.end()};
}

// Reads four bytes, most significant first, as PNG stores its numbers: 00 00 00 80 gives 128. The
// caller must make sure that at + 3 is inside the vector. The top byte is widened to 32 unsigned
// bits first, since shifting it by 24 as an int could reach the sign bit.
std::uint32_t be32(const Bytes& png, std::size_t at) {
    return (std::uint32_t{png[at]} << 24) | (std::uint32_t{png[at + 1]} << 16) |
           (std::uint32_t{png[at + 2]} << 8) | png[at + 3];
}

// The tile's PNG: signature, then IHDR with 8 bits, colour type 6, no interlace; its edge.
int checked_edge(const NormalizedIcon& icon) {
    const Bytes& png = icon.png;
    EXPECT_EQ(icon.media_type, "image/png");
    EXPECT_LE(png.size(), max_tile_bytes);
    // 33 bytes are the 8 of the signature plus the IHDR chunk: 4 of length, 4 of type, 13 of data
    // and 4 of CRC. The fixed offsets below are in range only past this check. The 0 returned here
    // also fails the callers' comparisons with a real edge.
    if (png.size() < 33) {
        ADD_FAILURE() << "too short for a PNG";
        return 0;
    }
    EXPECT_EQ(Bytes(png.begin(), png.begin() + 8),
              (Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'}));
    // The chunk's length takes bytes 8 to 11 and its type 12 to 15, so the IHDR data starts at 16:
    // width at 16, height at 20, bit depth at 24, colour type at 25 and interlace at 28.
    EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
    EXPECT_EQ(be32(png, 16), be32(png, 20)) << "not square";
    EXPECT_EQ(png[24], 8);  // bits per channel
    EXPECT_EQ(png[25], 6);  // RGBA
    EXPECT_EQ(png[28], 0);  // not interlaced
    return static_cast<int>(be32(png, 16));
}

// Naming "PNG" keeps Qt from trying another format. The conversion gives tests one layout, four
// bytes a pixel in R, G, B, A order with colours not multiplied by alpha. Bytes that don't decode
// give a null image, for which visible_rect finds nothing.
QImage tile_image(const NormalizedIcon& icon) {
    return QImage::fromData(icon.png.data(), static_cast<int>(icon.png.size()), "PNG")
        .convertToFormat(QImage::Format_RGBA8888);
}

// The smallest rectangle of pixels whose alpha is not 0.
QRect visible_rect(const QImage& image) {
    // Starts as a null rectangle. QRect::united returns the other operand when one is null, so the
    // first visible pixel sets the box and later ones widen it. A fully transparent image leaves
    // it null.
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) != 0) {
                box = box.united(QRect(x, y, 1, 1));
            }
        }
    }
    return box;
}

// An icon with no transparent edge gets no margin, so the visible area must run from corner to
// corner of the tile. A flat colour survives both the scaling from 16 to 128 and the lossless PNG,
// which is why the middle pixel is compared exactly.
TEST_F(NormalizeIconTest, ASmallOpaqueIcoFillsTheTile) {
    const auto icon =
        normalize_icon(convert("-size 16x16 xc:#3366cc", "small.ico"), "image/x-icon");
    ASSERT_TRUE(icon);
    EXPECT_EQ(checked_edge(*icon), 128);
    const QImage tile = tile_image(*icon);
    EXPECT_EQ(tile.pixelColor(64, 64), QColor(0x33, 0x66, 0xcc));
    EXPECT_EQ(visible_rect(tile), QRect(0, 0, 128, 128));
}

// The three squares are appended sideways into a 300 x 100 picture, and the middle square, x from
// 100 to 199, is lime. Red or blue in the tile would mean that the crop was off centre or that the
// picture was squeezed.
TEST_F(NormalizeIconTest, AWideJpegGivesItsMiddleThird) {
    const Bytes jpeg = convert(
        "-size 100x100 xc:red -size 100x100 xc:lime -size 100x100 xc:blue +append -quality 95",
        "wide.jpg");
    const auto icon = normalize_icon(jpeg, "image/jpeg");
    ASSERT_TRUE(icon);
    EXPECT_EQ(checked_edge(*icon), 128);
    const QImage tile = tile_image(*icon);
    // The outer points lie 8 pixels from the tile's sides, about 6 source pixels inside the colour
    // seams at a scale of 1.28. That distance and the loose colour limits leave room for JPEG
    // bleeding across the seams.
    for (const QPoint at : {QPoint(8, 64), QPoint(64, 64), QPoint(119, 64)}) {
        const QColor colour = tile.pixelColor(at);
        EXPECT_GT(colour.green(), 220);
        EXPECT_LT(colour.red(), 40);
        EXPECT_LT(colour.blue(), 40);
    }
}

// ImageMagick's rectangle includes both corners, so 16 to 47 is 32 pixels. Once trimmed, the shape
// is scaled until its longer side is 80 and is then centred: (128 - 80) / 2 = 24. The wide one is
// 100 x 50 and becomes 80 x 40, with its top at (128 - 40) / 2 = 44.
TEST_F(NormalizeIconTest, ATransparentMarginIsTrimmedAndTheRestCentred) {
    const Bytes png = convert("-size 64x64 xc:none -fill '#cc3300' -draw \"rectangle 16,16 47,47\"",
                              "PNG32:margin.png");
    const auto icon = normalize_icon(png, std::nullopt);
    ASSERT_TRUE(icon);
    EXPECT_EQ(checked_edge(*icon), 128);
    EXPECT_EQ(visible_rect(tile_image(*icon)), QRect(24, 24, 80, 80));

    const Bytes wide = convert(
        "-size 120x90 xc:none -fill '#00aa55' -draw \"rectangle 10,20 109,69\"", "PNG32:wide.png");
    const auto wide_icon = normalize_icon(wide, "image/png");
    ASSERT_TRUE(wide_icon);
    EXPECT_EQ(visible_rect(tile_image(*wide_icon)), QRect(24, 44, 80, 40));
}

// The viewBox of 200 x 100 is scaled by 0.64, so that the longer side becomes 128 and the shorter
// 64. The shape is kept here; squaring it is a matter for the tile, not for the decoder.
TEST_F(NormalizeIconTest, SvgIsDrawnAtTheLongestSide128) {
    const std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 200 100">)"
                            R"(<rect width="200" height="100" fill="#204080"/>)"
                            R"(<circle cx="100" cy="50" r="40" fill="#f0c020"/></svg>)";
    const auto pixels = decode_icon_pixels(bytes_of(svg), std::nullopt);
    ASSERT_TRUE(pixels);
    EXPECT_EQ(pixels->width, 128);
    EXPECT_EQ(pixels->height, 64);

    // rsvg-convert's drawing of the same file: equal but for anti-aliasing at the circle's edge.
    const Bytes reference_png = write_and_rsvg(svg, 128, 64);
    const QImage reference =
        QImage::fromData(reference_png.data(), static_cast<int>(reference_png.size()))
            .convertToFormat(QImage::Format_RGBA8888);
    // The loop below reads 64 lines of 512 bytes from the reference. A null or smaller image has
    // to stop the test before that.
    ASSERT_EQ(reference.size(), QSize(128, 64));
    double total = 0;
    for (int y = 0; y < 64; ++y) {
        const std::uint8_t* line = reference.constScanLine(y);
        for (int x = 0; x < 128 * 4; ++x) {
            // Sums the difference of each channel byte. The decoded pixels are packed without
            // gaps, so line y starts at y * 512. The mean over 32768 bytes must stay under 1.5 of
            // 255: a few differing edge pixels pass, while a shifted shape or swapped channels
            // would not.
            total += std::abs(int{line[x]} - int{pixels->pixels[(y * 128) * 4 + x]});
        }
    }
    EXPECT_LT(total / (128 * 64 * 4), 1.5);

    // With no viewBox, the size comes from the width and height attributes, and a drawing of 24 is
    // enlarged to 128 as well.
    const auto square = decode_icon_pixels(
        bytes_of(R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24">)"
                 R"(<rect width="24" height="24"/></svg>)"),
        "image/svg+xml");
    ASSERT_TRUE(square);
    EXPECT_EQ(square->width, 128);
    EXPECT_EQ(square->height, 128);

    // A byte order mark, two spaces and an XML declaration come before the root element, and there
    // is no content type. The SVG must therefore be recognised from its bytes, with that lead-in
    // skipped.
    const auto icon =
        normalize_icon(bytes_of("\xEF\xBB\xBF  <?xml version=\"1.0\"?>" + svg), std::nullopt);
    ASSERT_TRUE(icon);
    EXPECT_EQ(checked_edge(*icon), 128);
}

// The fixed seed asks for the same picture each time. Either smaller edge passes, and the loop
// then shows that the choice was right for whichever was taken.
TEST_F(NormalizeIconTest, ANoisyPictureTakesTheFirstSizeThatFits) {
    const Bytes noisy = convert("-seed 7 -size 256x256 plasma:fractal -blur 0x4", "noisy.png");
    const auto icon = normalize_icon(noisy, "image/png");
    ASSERT_TRUE(icon);
    const int edge = checked_edge(*icon);
    EXPECT_TRUE(edge == 96 || edge == 64) << edge;
    const auto prepared = prepare_pixels(*decode_icon_pixels(noisy, std::nullopt));
    ASSERT_TRUE(prepared);
    // Each size listed before the chosen one must fail at the real limit and succeed at 1 MiB. The
    // second check shows that those sizes were passed over for their bytes alone, not because they
    // couldn't be encoded.
    for (const int size : tile_sizes) {
        if (size == edge) {
            break;
        }
        EXPECT_FALSE(encode_tile_png(compose_tile(*prepared, size), max_tile_bytes)) << size;
        EXPECT_TRUE(encode_tile_png(compose_tile(*prepared, size), 1 << 20)) << size;
    }
}

// Tiles whose PNG fits only unfiltered (flat colours with hard edges), only filtered (a smooth
// gradient) or not at all (noise): every one that is written reads back pixel for pixel, never
// over its limit.
TEST(TilePngTest, WritesTheTilesPixelsWithinTheLimit) {
    // Builds a 128 x 128 tile by asking colour(x, y) for each pixel's R, G, B, A. The pixel at (2,
    // 1) starts at byte (128 + 2) * 4 = 520.
    const auto tile_of = [](auto colour) {
        RgbaImage tile = transparent_image(128, 128);
        for (int y = 0; y < 128; ++y) {
            for (int x = 0; x < 128; ++x) {
                const std::array<std::uint8_t, 4> pixel = colour(x, y);
                std::copy(pixel.begin(), pixel.end(),
                          tile.pixels.begin() + (static_cast<std::ptrdiff_t>(y) * 128 + x) * 4);
            }
        }
        return tile;
    };
    // The generator's sequence for a given seed is fixed by the C++ standard, so the noise tile is
    // the same on each run.
    std::mt19937 random(11);
    struct Row {
        const char* name;
        RgbaImage tile;
        // Whether the tile's PNG is expected to stay within max_tile_bytes. Each row must encode
        // when given 1 MiB.
        bool fits;
    };
    const std::vector<Row> rows = {
        {"flat", tile_of([](int x, int y) -> std::array<std::uint8_t, 4> {
             // Squares of 16 pixels are cleared along every third diagonal. In the others the
             // remainder picks one of two colours: (16, 0) gives 112 % 11 = 2 and the first, (17,
             // 0) gives 119 % 11 = 9 and the second, whose alpha is 200.
             if ((x / 16 + y / 16) % 3 == 0) {
                 return {0, 0, 0, 0};
             }
             return (x * 7 + y * 3) % 11 < 5 ? std::array<std::uint8_t, 4>{250, 180, 40, 255}
                                             : std::array<std::uint8_t, 4>{20, 90, 160, 200};
         }),
         true},
        {"gradient", tile_of([](int x, int y) -> std::array<std::uint8_t, 4> {
             // x and y stop at 127, so the doubled values reach 254 at most, as does x + y. No
             // channel wraps round, and the slopes stay free of jumps.
             return {static_cast<std::uint8_t>(x * 2), static_cast<std::uint8_t>(y * 2),
                     static_cast<std::uint8_t>((x + y) % 256), 255};
         }),
         true},
        {"noise", tile_of([&](int, int) -> std::array<std::uint8_t, 4> {
             // Values in braces are evaluated from left to right, so the four calls fill R, G, B
             // and A in the same order with every compiler.
             return {static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                     static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random())};
         }),
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto fitted = encode_tile_png(row.tile, max_tile_bytes);
        ASSERT_EQ(fitted.has_value(), row.fits);
        // The raw tile is 128 * 128 * 4 = 65536 bytes, so 1 MiB leaves ample room even for noise
        // that doesn't compress. The noise row thus still has a PNG to read back.
        const auto unbounded = encode_tile_png(row.tile, 1 << 20);
        ASSERT_TRUE(unbounded);
        std::vector<Bytes> written{*unbounded};
        if (fitted) {
            written.push_back(*fitted);
        }
        for (const Bytes& png : written) {
            // RGBA8888 keeps colours unmultiplied, as PNG does. A premultiplied format would round
            // the colours of nearly transparent pixels, and the exact comparison below would fail
            // on the noise tile.
            const QImage read = QImage::fromData(png.data(), static_cast<int>(png.size()), "PNG")
                                    .convertToFormat(QImage::Format_RGBA8888);
            // The size has to match before constScanLine is read, because a PNG that didn't decode
            // gives an image without lines.
            ASSERT_EQ(read.size(), QSize(128, 128));
            for (int y = 0; y < 128; ++y) {
                ASSERT_TRUE(std::equal(row.tile.pixels.begin() + y * 128 * 4,
                                       row.tile.pixels.begin() + (y + 1) * 128 * 4,
                                       read.constScanLine(y)))
                    << "row " << y;
            }
        }
        EXPECT_LE(fitted ? fitted->size() : 0, max_tile_bytes);
        // The signature, IHDR, IEND and the frame of one IDAT chunk already take 8 + 25 + 12 + 12
        // = 57 bytes, which leaves too little for any of these tiles.
        EXPECT_FALSE(encode_tile_png(row.tile, 64)) << "not even the header fits";
    }
    // An image without pixels gives no PNG, rather than one with an edge of 0.
    EXPECT_FALSE(encode_tile_png(RgbaImage{}, max_tile_bytes));
}

// No content type is passed, so the format must come from the bytes. Each picture is red where the
// right frame or entry was taken. The GIF's second frame is blue, and the ICO's 48-pixel entry
// stands between a blue and a green one, so taking the first or last entry would fail.
TEST_F(NormalizeIconTest, DecodesEveryNeededFormat) {
    struct Row {
        const char* name;
        std::string arguments;
        std::string file;
    };
    const Row rows[] = {
        {"gif, first frame", "-size 40x40 xc:#ff0000 -size 40x40 xc:#0000ff -loop 0", "two.gif"},
        {"webp", "-size 40x40 xc:#ff0000 -define webp:lossless=true", "red.webp"},
        {"bmp", "-size 40x40 xc:#ff0000", "red.bmp"},
        {"ico, largest entry",
         "-size 16x16 xc:#0000ff -size 48x48 xc:#ff0000 -size 32x32 xc:#00ff00", "many.ico"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto icon = normalize_icon(convert(row.arguments, row.file), std::nullopt);
        ASSERT_TRUE(icon);
        EXPECT_EQ(checked_edge(*icon), 128);
        const QColor colour = tile_image(*icon).pixelColor(64, 64);
        EXPECT_GT(colour.red(), 240);
        EXPECT_LT(colour.blue(), 20);
    }
}

// A CRC-32 as PNG chunks carry it (ISO 3309), for the hand-made headers below.
std::uint32_t crc32(const std::uint8_t* data, std::size_t length) {
    // The register starts with all bits set and is inverted at the end. Both steps belong to the
    // checksum, and a reader that checks CRCs would reject the chunk if either were left out.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) {
            // Handles one bit, lowest first. 0 - 1 wraps to all ones in unsigned arithmetic and
            // lets the polynomial through, while 0 - 0 masks it out, so no branch is needed.
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

// Appends one chunk: length, type, data, CRC. The length counts only the data, while the CRC
// covers type and data, which is why start is taken after the length has been written.
void put_chunk(Bytes& png, const std::string& type, const Bytes& data) {
    const auto put32 = [&](std::uint32_t v) {
        // Writes the highest byte first, so 65535 becomes 00 00 ff ff.
        for (int s = 24; s >= 0; s -= 8) {
            png.push_back(static_cast<std::uint8_t>(v >> s));
        }
    };
    put32(static_cast<std::uint32_t>(data.size()));
    const std::size_t start = png.size();
    png.insert(png.end(), type.begin(), type.end());
    png.insert(png.end(), data.begin(), data.end());
    put32(crc32(png.data() + start, png.size() - start));
}

// A 1 KiB PNG that declares 65535 × 65535 pixels.
Bytes bomb_png() {
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The 13 bytes are a width and a height of 65535 each, 8 bits, RGBA, and three zeros for
    // compression, filter and interlace. Decoded at 4 bytes a pixel this would take about 17 GB.
    // put_chunk gives it a valid CRC, so a bad checksum can't be the reason for its refusal.
    put_chunk(png, "IHDR", {0, 0, 0xff, 0xff, 0, 0, 0xff, 0xff, 8, 6, 0, 0, 0});
    // A zlib stream of zeros: stored deflate would be larger, so a short valid header and junk.
    Bytes idat = {0x78, 0x9c};
    idat.resize(1000, 0);
    put_chunk(png, "IDAT", idat);
    put_chunk(png, "IEND", {});
    return png;
}

// Each row must give no icon, whether it is broken, hides its size, has nothing to show, or is a
// kind that isn't taken. The content type is often the one the file pretends to be, so a matching
// header must not be enough.
TEST_F(NormalizeIconTest, HostileFilesGiveNothing) {
    std::mt19937 random(79);
    const auto noise = [&](Bytes prefix) {
        // The file is made as long as the largest download allowed. Its first 8 bytes are kept, so
        // that the format is recognised and a decoder gets to work on the random rest.
        prefix.resize(icon_cap_bytes, 0);
        for (std::size_t i = 8; i < prefix.size(); ++i) {
            prefix[i] = static_cast<std::uint8_t>(random());
        }
        return prefix;
    };
    const Bytes good = convert("-size 20x20 xc:#123456", "good.png");
    // The truncated, header-only and wrong-magic rows are cut from this file. It must work whole,
    // or their refusal would prove nothing.
    ASSERT_TRUE(normalize_icon(good, std::nullopt));
    struct Row {
        const char* name;
        Bytes bytes;
        std::optional<std::string> content_type;
    };
    const Row rows[] = {
        {"empty", {}, std::nullopt},
        {"truncated png", Bytes(good.begin(), good.begin() + static_cast<long>(good.size() / 2)),
         "image/png"},
        {"png header only", Bytes(good.begin(), good.begin() + 33), "image/png"},
        {"bomb header", bomb_png(), "image/png"},
        {"wrong magic",
         [&] {
             // Changes the P of the signature and nothing else, so the rest is still a valid PNG
             // under a matching content type.
             Bytes bad = good;
             bad[1] = 'Q';
             return bad;
         }(),
         "image/png"},
        {"fully transparent", convert("-size 30x30 xc:none", "PNG32:clear.png"), "image/png"},
        {"tiff is not taken", convert("-size 20x20 xc:#123456", "good.tiff"), "image/tiff"},
        {"html as svg", bytes_of("<!doctype html><html><body>error</body></html>"),
         "image/svg+xml"},
        {"svg with an external image",
         bytes_of(R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8">)"
                  R"(<image href="https://x.example/a.png" width="8" height="8"/></svg>)"),
         "image/svg+xml"},
        {"svg with an entity",
         bytes_of(R"(<?xml version="1.0"?><!DOCTYPE svg [<!ENTITY e "x">]>)"
                  R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8">&e;</svg>)"),
         std::nullopt},
        {"svg without a size", bytes_of(R"(<svg xmlns="http://www.w3.org/2000/svg"/>)"),
         std::nullopt},
        {"noise after a png signature", noise({0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'}),
         std::nullopt},
        {"noise after a jpeg start", noise({0xff, 0xd8, 0xff, 0xe0, 0, 0x10, 'J', 'F'}),
         std::nullopt},
        {"noise after a gif header", noise({'G', 'I', 'F', '8', '9', 'a', 1, 0}), std::nullopt},
        {"noise after a riff webp header", noise({'R', 'I', 'F', 'F', 0, 0, 0x10, 0}),
         std::nullopt},
        {"noise after an ico header", noise({0, 0, 1, 0, 1, 0, 0, 0}), std::nullopt},
        {"noise after a bmp header", noise({'B', 'M', 0, 0, 0x10, 0, 0, 0}), std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // EXPECT rather than ASSERT, so that one accepted file doesn't hide the results of the
        // rows after it.
        EXPECT_FALSE(normalize_icon(row.bytes, row.content_type));
    }
}

// A PNG of 16 bits a channel, which Qt decodes to 8 bytes a pixel.
Bytes deep_png(int width, int height) {
    // A flat colour compresses to a small file, while the decoded size grows with the pixel count.
    // The format has 16 bits for each channel, which makes Qt write a PNG of that depth.
    QImage image(width, height, QImage::Format_RGBX64);
    image.fill(QColor(30, 140, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "PNG"));
    return Bytes(bytes.begin(), bytes.end());
}

// Qt's allocation limit is one for the whole process, set at start-up wider than the icons'
// bound (and any other reader could change it): the icons' bound holds whatever it is.
TEST(DecodeIconPixelsTest, KeepsItsByteBoundWhateverTheProcessWideLimit) {
    // 1448 x 1448 x 8 bytes is just within 16 MiB, 1449 x 1449 x 8 just past it.
    const Bytes within = deep_png(1448, 1448);
    const Bytes past = deep_png(1449, 1449);
    // The limit belongs to the whole process, so the value found here is put back after the loop
    // for the tests that run later.
    const int before = QImageReader::allocationLimit();
    for (const int limit : {framework::picture_allocation_limit_mib, 256}) {
        SCOPED_TRACE(limit);
        QImageReader::setAllocationLimit(limit);
        const auto decoded = decode_icon_pixels(within, "image/png");
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->width, 1448);
        // 1449 * 1449 * 8 is 16,796,808 bytes, 19,592 more than 16 MiB. With the process limit at
        // 256 MiB Qt itself would allow it, so in that round the refusal has to come from the
        // icons' own bound.
        EXPECT_FALSE(decode_icon_pixels(past, "image/png"));
        // The decoder must keep its bound without touching the shared setting, on which other
        // readers in the process depend.
        EXPECT_EQ(QImageReader::allocationLimit(), limit);
    }
    QImageReader::setAllocationLimit(before);
}

// An ICO of one 16 x 16 entry holding `png`.
Bytes ico_holding(const Bytes& png) {
    // The first 6 bytes are the directory: reserved, type 1 for an icon, one entry. The next 8
    // begin that entry: 16 x 16, no palette, one plane, 32 bits a pixel.
    Bytes ico = {0, 0, 1, 0, 1, 0, 16, 16, 0, 0, 1, 0, 32, 0};
    // The entry ends with the size of the picture and its offset. The offset is 22, the 6 bytes of
    // directory plus the 16 of the entry, and the PNG is appended right there.
    for (const std::size_t value : {png.size(), std::size_t{22}}) {
        // ICO numbers put the lowest byte first, the reverse of PNG, so 22 is written as 16 00 00
        // 00 in hex.
        for (int shift = 0; shift < 32; shift += 8) {
            ico.push_back(static_cast<std::uint8_t>(value >> shift));
        }
    }
    ico.insert(ico.end(), png.begin(), png.end());
    return ico;
}

// libpng allocates a chunk's declared length before it reads the chunk, and Qt hands an ICO's
// PNG entry to libpng as it is.
TEST_F(NormalizeIconTest, AnIcosPngEntryIsNotGivenTheChunkItDeclares) {
    if (!platform::testing::LargestAllocation::available()) {
        GTEST_SKIP() << "allocations are seen through the address sanitizer's hook";
    }
    const Bytes png = convert("-size 16x16 xc:#3366cc", "PNG32:entry.png");
    // The last 12 bytes are cut off below, and a shorter file would put the end of that range
    // before its beginning.
    ASSERT_GT(png.size(), 12u);
    // The same wrapper with an undamaged entry decodes, so the refusal below is due to the changed
    // chunk and not to the hand-made ICO header.
    ASSERT_TRUE(decode_icon_pixels(ico_holding(png), "image/x-icon"));
    // The last chunk, IEND, becomes a text chunk that declares 704 MiB and holds four bytes.
    Bytes bad(png.begin(), png.end() - 12);
    bad.insert(bad.end(), {0x2c, 0x00, 0x00, 0x25, 't', 'E', 'X', 't', 'd', 'a', 't', 'e'});
    const platform::testing::LargestAllocation largest;
    EXPECT_FALSE(decode_icon_pixels(ico_holding(bad), "image/x-icon"));
    // 1 MiB is far more than the 1024 bytes that 16 x 16 RGBA pixels need and far less than the
    // 704 MiB declared. Refusing the file only after such an allocation would still fail here.
    EXPECT_LT(largest.bytes(), std::size_t{1} << 20);
}

// The bytes decide over the content type: a PNG labelled as SVG must not be handed to the SVG
// reader and lost.
TEST_F(NormalizeIconTest, APngServedAsSvgIsStillARaster) {
    EXPECT_TRUE(normalize_icon(convert("-size 20x20 xc:#123456", "good.png"), "image/svg+xml"));
}

// The site, name and time go into the stored icon as given, while the data is replaced by the tile
// and the tile field records the format it was made in. A download that isn't a picture gives no
// record at all.
TEST_F(NormalizeIconTest, TheStoredIconCarriesTheTileFormat) {
    const FetchedSite fetched{convert("-size 20x20 xc:#123456", "good.png"), "image/png", "Shop"};
    const auto icon = site_icon_of("shop.example.test", fetched, 1'700'000'000'123);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->site, "shop.example.test");
    EXPECT_EQ(icon->media_type, "image/png");
    EXPECT_EQ(icon->name, "Shop");
    EXPECT_EQ(icon->fetched_at, 1'700'000'000'123);
    EXPECT_EQ(icon->tile, site_icon_tile);
    EXPECT_NE(icon->data, fetched.data);  // the tile, not the download
    EXPECT_FALSE(site_icon_of("shop.example.test", {bytes_of("no image"), std::nullopt, {}}, 1));
}

// Runs the whole path, from the page over the fallbacks to the stored icon. The page gives a name
// but links no icon. The touch icon answers 200 with HTML, so it must be turned down as a picture,
// and the search has to go on to /favicon.ico, which holds a PNG under an ICO type.
TEST_F(NormalizeIconTest, TheSiteTaskFetchesOnTheRunTime) {
    auto site = testing::TestSite::start(VORLAMEN_ICONS_TEST_FOLDER);
    ASSERT_TRUE(site);
    const Bytes png = convert("-size 20x20 xc:#123456", "favicon.png");
    site->serve("shop.example.test", "/",
                {200, "text/html", "<meta name=application-name content=Shop>"});
    site->serve("shop.example.test", "/apple-touch-icon.png",
                {200, "text/html", "<p>not here</p>"});
    site->serve("shop.example.test", "/favicon.ico",
                {200, "image/x-icon", std::string(png.begin(), png.end())});
    auto client = IconClient::create(testing::loopback_addresses_only(),
                                     site->client_settings({"shop.example.test"}));
    ASSERT_TRUE(client);
    auto runtime = sync::ApiRuntime::start();
    ASSERT_TRUE(runtime);
    // The icon arrives through a callback, and get() below blocks until it does. The callback
    // holds a reference to this promise, so the test must wait for it before leaving the scope.
    std::promise<std::optional<vault::SiteIcon>> result;
    ASSERT_TRUE(
        fetch_site_icon(**runtime, "shop.example.test", *client,
                        [&](std::optional<vault::SiteIcon> icon) { result.set_value(icon); }));
    const auto icon = result.get_future().get();
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->name, "Shop");
    EXPECT_EQ(icon->tile, site_icon_tile);
    // The time is in milliseconds since the epoch. A value in seconds would be a thousand times
    // smaller and fail here.
    EXPECT_GT(*icon->fetched_at, 1'700'000'000'000);
    (void)(*runtime)->stop(std::chrono::steady_clock::now() + std::chrono::seconds(5));
    // A runtime that has been stopped takes no more work, and the caller learns it from the return
    // value.
    EXPECT_FALSE(fetch_site_icon(**runtime, "shop.example.test", *client, [](auto) {}));
}

}  // namespace
}  // namespace vorlamen::icons
