/*
 * Checks the rules that take icon bytes to a square tile. Sniffing tells drawings from raster
 * images, and the PNG, ICO and GIF checks read sizes and chunk lengths from the headers alone.
 * Decoded pixels are then trimmed to what is visible, placed by whether they are opaque, and
 * scaled. The test files are assembled byte by byte by small helpers, so that a header can declare
 * more than the data holds. The scaling is also compared with ImageMagick's, through files in a
 * scratch folder.
 */
#include "icons/tile_rules.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace vorlamen::icons {
namespace {

std::vector<std::uint8_t> bytes_of(const std::string& text) {
    return {text.begin(), text.end()};
}

TEST(SvgSniff, TellsDrawingsFromRasterBytes) {
    struct Row {
        const char* name;
        std::string bytes;
        std::optional<std::string> content_type;
        bool svg;
    };
    // The comment is 609 bytes long, enough to push the svg tag out of the part that is sniffed.
    // Only the declared type can then make the bytes count as a drawing.
    const std::string comment = "<!-- " + std::string(600, '-') + " -->";
    // The declared type is believed for text, even an HTML error page, but not for PNG bytes, and
    // not when there is nothing but white space.
    const Row rows[] = {
        {"plain svg", "<svg xmlns='http://www.w3.org/2000/svg'/>", std::nullopt, true},
        {"capitals", "<SVG/>", std::nullopt, true},
        {"bom, white space, xml declaration",
         "\xEF\xBB\xBF\xEF\xBB\xBF \n\t\xE2\x80\x83<?xml version='1.0'?><svg/>", std::nullopt,
         true},
        {"xml without svg in the head", "<?xml version='1.0'?>" + comment + "<svg/>", std::nullopt,
         false},
        {"long comment with the svg type", comment + "<svg/>", "image/svg+xml", true},
        {"long comment without a type", comment + "<svg/>", std::nullopt, false},
        {"html served as svg", "<!doctype html><p>error</p>", "image/svg+xml", true},
        {"png served as svg", "\x89PNG\r\n\x1a\n", "image/svg+xml", false},
        {"type compared exactly", "<x/>", "IMAGE/SVG+XML", false},
        {"empty with the type", "", "image/svg+xml", false},
        {"white space only with the type", " \n", "image/svg+xml", false},
        {"svg past the sniffed bytes", "<?xml?>" + std::string(600, ' ') + "<svg/>", std::nullopt,
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(is_svg_bytes(bytes_of(row.bytes), row.content_type), row.svg);
    }
}

TEST(SvgCanvas, PutsTheLongestSideAt128) {
    struct Row {
        double width, height;
        std::optional<std::pair<int, int>> canvas;
    };
    // The scale is 128 divided by the longest side. 100 x 300 gives a width of 42.67, rounded to
    // 43, and 3 x 2 a height of 85.33, rounded to 85. 1000 x 1 would give a height of 0.128, which
    // is raised to 1 so that the canvas is never empty. Zero, negative, NaN and infinite sizes
    // give none.
    const Row rows[] = {
        {24, 24, std::pair(128, 128)},  {200, 100, std::pair(128, 64)},
        {100, 300, std::pair(43, 128)}, {1000, 1, std::pair(128, 1)},
        {0, 0, std::nullopt},           {-5, -5, std::nullopt},
        {NAN, 10, std::nullopt},        {INFINITY, 10, std::nullopt},
        {3, 2, std::pair(128, 85)},     {2, 3, std::pair(85, 128)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.width << " x " << row.height);
        const auto canvas = svg_canvas_size(row.width, row.height);
        // Must hold before the sizes are compared, since the row's optional is read without a
        // further check.
        ASSERT_EQ(canvas.has_value(), row.canvas.has_value());
        if (canvas) {
            EXPECT_EQ(std::pair(canvas->width, canvas->height), *row.canvas);
        }
    }
}

// A PNG's chunk as its length, type and data, with a CRC the check does not read.
std::string png_chunk(std::uint32_t length, const std::string& type, const std::string& data) {
    // The declared length is separate from the data and is not compared with it; that is how the
    // tests make chunks that lie about their size.
    std::string chunk;
    // PNG stores numbers with the high byte first: 13 becomes 00 00 00 0D.
    for (int shift = 24; shift >= 0; shift -= 8) {
        chunk += static_cast<char>((length >> shift) & 0xff);
    }
    return chunk + type + data + std::string(4, '\0');
}

TEST(PngChunks, RefusesAChunkThatRunsPastTheBytes) {
    const std::string signature = "\x89PNG\r\n\x1a\n";
    const std::string head = signature + png_chunk(13, "IHDR", std::string(13, '\1'));
    const std::string end = png_chunk(0, "IEND", "");
    struct Row {
        const char* name;
        std::string bytes;
        bool within;
    };
    // A chunk takes 12 bytes beside its data: length, type and CRC. In "a CRC cut short" 13 of 15
    // bytes are left, so the data is whole and only the CRC runs out. The walk ends at IEND; read
    // as a chunk, "trailing" would declare a huge length and be refused. Bytes that are not a PNG
    // pass, as the check has nothing to say about them.
    const Row rows[] = {
        {"whole", head + png_chunk(3, "IDAT", "abc") + end, true},
        {"bytes after IEND", head + end + "trailing", true},
        {"no IEND, every chunk whole", head, true},
        {"a text chunk declaring 704 MiB", head + png_chunk(0x2C000025, "tEXt", "date"), false},
        {"one byte past the end", head + png_chunk(4, "IDAT", "abc").substr(0, 14), false},
        {"a CRC cut short", head + png_chunk(3, "IDAT", "abc").substr(0, 13), false},
        {"a chunk header cut short", head + std::string("\0\0\0", 3), false},
        {"the signature alone", signature, true},
        {"not a PNG", "GIF89a" + std::string(4, '\xff'), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(png_chunks_within(bytes_of(row.bytes)), row.within);
    }
}

// An ICO of the given entries' data, each at the offset its directory names.
std::string ico_of(const std::vector<std::string>& entries) {
    // ICO stores numbers with the low byte first, the reverse of PNG: little(32, 2) gives 20 00.
    const auto little = [](std::uint32_t value, int count) {
        std::string out;
        for (int i = 0; i < count; ++i) {
            out += static_cast<char>((value >> (8 * i)) & 0xff);
        }
        return out;
    };
    std::string out =
        little(0, 2) + little(1, 2) + little(static_cast<std::uint32_t>(entries.size()), 2);
    // The data starts behind the 6 byte header and the 16 byte directory entries, at 38 for two
    // images.
    std::size_t offset = 6 + 16 * entries.size();
    for (const std::string& data : entries) {
        // The directory says 16 x 16 for every image, whatever the embedded PNG's own header says.
        // A check that trusted the directory would miss the large ones below. The explicit length
        // of 4 keeps the two zero bytes.
        out += std::string("\x10\x10\0\0", 4) + little(1, 2) + little(32, 2) +
               little(static_cast<std::uint32_t>(data.size()), 4) +
               little(static_cast<std::uint32_t>(offset), 4);
        offset += data.size();
    }
    // The data has to follow in the order of the directory, or the offsets written above would
    // point at the wrong image.
    for (const std::string& data : entries) {
        out += data;
    }
    return out;
}

// A PNG's signature and IHDR of the given size and bits a sample (colour type 6).
std::string png_head(std::uint32_t width, std::uint32_t height, char depth) {
    std::string ihdr;
    for (const std::uint32_t value : {width, height}) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            ihdr += static_cast<char>((value >> shift) & 0xff);
        }
    }
    // The braces make a string of five single characters, so the zeros are kept. With the two
    // sizes of 4 bytes this comes to the 13 bytes that the chunk declares.
    ihdr += std::string{depth, '\6', '\0', '\0', '\0'};
    return "\x89PNG\r\n\x1a\n" + png_chunk(13, "IHDR", ihdr);
}

TEST(IcoPngs, RefusesAnEmbeddedPngPastItsBytesOrBounds) {
    constexpr int side = 2048;
    // 16 MiB is 16,777,216 bytes, exactly 2048 x 2048 x 4, so the largest side at 8 bits a sample
    // just fits. At 16 bits a pixel takes 8 bytes: 1448 a side needs 16,773,632 and fits, 1449
    // needs 16,796,808 and does not.
    constexpr std::int64_t bytes = std::int64_t{16} << 20;
    const std::string end = png_chunk(0, "IEND", "");
    // 40 bytes that begin with their own size, 0x28, as a bitmap header does. Without a PNG
    // signature the entry is left alone.
    const std::string bmp_entry = std::string("\x28\0\0\0", 4) + std::string(36, '\0');
    const std::string small = png_head(16, 16, 8) + png_chunk(3, "IDAT", "abc") + end;
    struct Row {
        const char* name;
        std::string bytes;
        bool within;
    };
    // In "an entry past the end" the cut at 22 leaves the header and one directory entry but no
    // data; there is no PNG to judge, so the file passes. A bare PNG of 4096 a side passes too,
    // because it is not an ICO.
    const Row rows[] = {
        {"a BMP entry", ico_of({bmp_entry}), true},
        {"a whole PNG entry", ico_of({bmp_entry, small}), true},
        {"a PNG entry whose text chunk declares 704 MiB",
         ico_of({png_head(16, 16, 8) + png_chunk(0x2C000025, "tEXt", "date")}), false},
        {"the second entry's chunk past the end",
         ico_of({small, png_head(16, 16, 8) + png_chunk(4, "IDAT", "abc").substr(0, 14)}), false},
        {"2048 a side", ico_of({png_head(2048, 2048, 8) + end}), true},
        {"2049 wide", ico_of({png_head(2049, 1, 8) + end}), false},
        {"2049 high", ico_of({png_head(1, 2049, 8) + end}), false},
        {"16 bits a sample, within the bytes", ico_of({png_head(1448, 1448, 16) + end}), true},
        {"16 bits a sample, past the bytes", ico_of({png_head(1449, 1449, 16) + end}), false},
        {"an entry past the end", ico_of({small}).substr(0, 22), true},
        {"a cursor",
         [&] {
             std::string cursor = ico_of({png_head(2049, 1, 8) + end});
             // Byte 2 is the low byte of the type: 1 is an icon and 2 a cursor. Cursors hold
             // images in the same way, so the same bounds must apply.
             cursor[2] = 2;
             return cursor;
         }(),
         false},
        {"not an ICO", png_head(4096, 4096, 8) + end, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ico_pngs_within(bytes_of(row.bytes), side, bytes), row.within);
    }
}

TEST(GifScreen, ReadsTheLogicalScreen) {
    // Seven bytes end inside the width, so there is no screen to report.
    EXPECT_FALSE(gif_screen(bytes_of("GIF89a\x01")));
    EXPECT_FALSE(gif_screen(bytes_of("GIF90a\x01\x10\x02\x20")));
    EXPECT_FALSE(gif_screen(bytes_of("\x89PNG\r\n\x1a\n\0\0")));
    for (const char* head : {"GIF87a", "GIF89a"}) {
        SCOPED_TRACE(head);
        // The low byte comes first, so 01 10 is 0x1001; read the other way it would be 0x0110. The
        // height of 0xffff shows that the value is taken as unsigned, not as -1.
        const auto screen = gif_screen(bytes_of(std::string(head) + "\x01\x10\xff\xff"));
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->width, 0x1001);
        EXPECT_EQ(screen->height, 0xffff);
    }
}

// The colours follow the byte index, so neighbouring pixels differ and a crop or shift by one
// pixel shows up in a comparison. They are filled in at alpha 0 as well, so raising the alpha
// later uncovers a real colour.
RgbaImage filled(int width, int height, std::uint8_t alpha) {
    RgbaImage image = transparent_image(width, height);
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
        image.pixels[i] = static_cast<std::uint8_t>(i * 7);
        image.pixels[i + 1] = static_cast<std::uint8_t>(i / 5);
        image.pixels[i + 2] = 200;
        image.pixels[i + 3] = alpha;
    }
    return image;
}

void set_alpha(RgbaImage& image, int x, int y, std::uint8_t alpha) {
    // The rows lie one after the other with 4 bytes a pixel and alpha last. The coordinates are
    // not checked and must lie inside the image.
    image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 4 + 3] = alpha;
}

TEST(PreparePixels, KeepsOpaqueImagesWholeAndTrimsTheOthers) {
    const auto opaque = prepare_pixels(filled(300, 100, 255));
    ASSERT_TRUE(opaque);
    EXPECT_TRUE(opaque->opaque);
    EXPECT_EQ(opaque->image.width, 300);

    // Only x and y from 16 to 47 are made visible, which gives a box of 32 x 32 at 16, 16.
    RgbaImage margin = filled(64, 64, 0);
    for (int y = 16; y < 48; ++y) {
        for (int x = 16; x < 48; ++x) {
            set_alpha(margin, x, y, 255);
        }
    }
    EXPECT_EQ(visible_box(margin), (CropBox{16, 16, 32, 32}));
    const auto trimmed = prepare_pixels(margin);
    ASSERT_TRUE(trimmed);
    EXPECT_FALSE(trimmed->opaque);
    EXPECT_EQ(trimmed->image.width, 32);
    EXPECT_EQ(trimmed->image.height, 32);

    // A single pixel at alpha 254 makes the image not opaque, yet it is still visible, so nothing
    // is trimmed and the width stays 10.
    RgbaImage faint = filled(10, 10, 255);
    set_alpha(faint, 0, 0, 254);
    const auto whole = prepare_pixels(faint);
    ASSERT_TRUE(whole);
    EXPECT_FALSE(whole->opaque);
    EXPECT_EQ(whole->image.width, 10);

    // Alpha 1 is enough to count as visible. The dot is in the last column and row, where a loop
    // that stops one short would miss it.
    RgbaImage dot = filled(9, 7, 0);
    set_alpha(dot, 8, 6, 1);
    EXPECT_EQ(visible_box(dot), (CropBox{8, 6, 1, 1}));

    // An image with nothing visible gives none, and so does one whose buffer does not match its
    // size: 2 x 2 needs 16 bytes and has 3.
    EXPECT_FALSE(prepare_pixels(filled(5, 5, 0)));
    EXPECT_FALSE(prepare_pixels(RgbaImage{2, 2, {1, 2, 3}}));
}

TEST(TilePlacement, CoversWhenOpaqueAndFitsWhenTransparent) {
    struct Row {
        const char* name;
        int width, height;
        bool opaque;
        int size;
        TilePlacement placement;
    };
    // The placement is the scaled width and height, then an offset. For opaque images the short
    // side fills the tile and the offset is what is cut off: 300 x 100 becomes 384 x 128, and (384
    // - 128) / 2 is 128. For the others the long side gets five eighths of the tile and the offset
    // is the margin: 80 of 128 leaves 24. The thin line's height of 0.08 is raised to 1, and its
    // margin of 63.5 is rounded down to 63.
    const Row rows[] = {
        {"16 px ico fills", 16, 16, true, 128, {128, 128, 0, 0}},
        {"wide jpeg: middle third", 300, 100, true, 128, {384, 128, 128, 0}},
        {"tall opaque", 50, 200, true, 64, {64, 256, 0, 96}},
        {"32 px crop to 80 at 24", 32, 32, false, 128, {80, 80, 24, 24}},
        {"100 x 50 crop", 100, 50, false, 128, {80, 40, 24, 44}},
        {"already the inner size", 60, 60, false, 96, {60, 60, 18, 18}},
        {"inner sizes", 10, 10, false, 48, {30, 30, 9, 9}},
        {"inner at 32", 10, 10, false, 32, {20, 20, 6, 6}},
        {"a thin line keeps a pixel", 1000, 1, false, 128, {80, 1, 24, 63}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(tile_placement(row.width, row.height, row.opaque, row.size), row.placement);
    }
}

TEST(ComposeTile, PlacesTheScaledPixels) {
    // In this test `crop` is an image and hides the function of that name, which the next test
    // calls.
    RgbaImage crop = filled(100, 50, 255);
    set_alpha(crop, 0, 0, 128);  // not opaque: fitted and centred
    const RgbaImage tile = compose_tile({crop, false}, 128);
    ASSERT_EQ(tile.width, 128);
    const auto box = visible_box(tile);
    ASSERT_TRUE(box);
    // The same box as in the placement row for a 100 x 50 crop, here found again from the visible
    // pixels of the finished tile.
    EXPECT_EQ(*box, (CropBox{24, 44, 80, 40}));

    const RgbaImage cover = compose_tile({filled(300, 100, 255), true}, 128);
    EXPECT_EQ(cover.width, 128);
    EXPECT_EQ(cover.height, 128);
    // The covered tile must count as opaque in its turn, so scaling may not leave a soft or empty
    // edge.
    EXPECT_FALSE(prepare_pixels(cover)->opaque == false);
}

TEST(ComposeTile, CoversFromTheMiddleOfAnOpaqueSliver) {
    // A 2048 x 1 line is cut to its middle 8 x 1 before it is scaled, not scaled to 262144 x 128;
    // the tile is the one the middle alone makes.
    RgbaImage line = filled(2048, 1, 255);
    // The middle starts at (2048 - 8) / 2 = 1020.
    const RgbaImage middle = crop(line, {1020, 0, 8, 1});
    EXPECT_EQ(compose_tile({line, true}, 128), compose_tile({middle, true}, 128));
    RgbaImage column = filled(1, 2048, 255);
    // The same 8 pixels are kept for a tile of 64 as for one of 128, so the cut follows the shape
    // of the image and not the size of the tile.
    EXPECT_EQ(compose_tile({column, true}, 64),
              compose_tile({crop(column, {0, 1020, 1, 8}), true}, 64));
}

TEST(LanczosResize, LendsNoColourFromTransparentPixels) {
    // Left half opaque red, right half transparent green: no green may bleed into the red.
    RgbaImage image = transparent_image(16, 4);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 16; ++x) {
            auto* p = &image.pixels[(static_cast<std::size_t>(y) * 16 + x) * 4];
            if (x < 8) {
                p[0] = 255, p[1] = 0, p[2] = 0, p[3] = 255;
            } else {
                p[0] = 0, p[1] = 255, p[2] = 0, p[3] = 0;
            }
        }
    }
    // 16 columns do not divide evenly into 7, so some target pixels draw on both sides of the edge
    // at column 8. Unless colours are weighted by alpha, those would pick up green.
    const RgbaImage scaled = lanczos_resize(image, 7, 3);
    for (std::size_t i = 0; i < scaled.pixels.size(); i += 4) {
        // A pixel with alpha 0 shows no colour, so only the visible ones are checked.
        if (scaled.pixels[i + 3] > 0) {
            EXPECT_GE(scaled.pixels[i], 250);
            EXPECT_LE(scaled.pixels[i + 1], 5);
        }
    }
    // Scaling to the same size must return the pixels untouched, even the green under alpha 0. An
    // empty source gives a transparent image of the requested size instead of failing.
    EXPECT_EQ(lanczos_resize(image, 16, 4), image);
    EXPECT_EQ(lanczos_resize(RgbaImage{}, 3, 2), transparent_image(3, 2));
}

// ImageMagick's `convert -filter Lanczos -resize WxH!` as the independent reference, through
// PAM files so that this check needs no image library of ours.
class LanczosReference : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test programs that run at the same time out of each other's files.
        folder_ = std::filesystem::path(VORLAMEN_ICONS_SCRATCH) / std::to_string(::getpid());
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    static void write_pam(const std::filesystem::path& path, const RgbaImage& image) {
        std::ofstream out(path, std::ios::binary);
        // A PAM file is a text header up to ENDHDR followed by raw samples. These are the bytes of
        // `pixels` as they stand, so no conversion is needed, and the file is opened as binary to
        // keep them unchanged.
        out << "P7\nWIDTH " << image.width << "\nHEIGHT " << image.height
            << "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
        out.write(reinterpret_cast<const char*>(image.pixels.data()),
                  static_cast<std::streamsize>(image.pixels.size()));
    }

    static std::optional<RgbaImage> read_pam(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::string line;
        RgbaImage image;
        int depth = 0;
        // Keys may come in any order, and those not listed here are passed over. Reading the
        // ENDHDR line also takes its newline, which leaves the stream at the first sample.
        while (std::getline(in, line) && line != "ENDHDR") {
            std::istringstream words(line);
            std::string key;
            words >> key;
            if (key == "WIDTH") {
                words >> image.width;
            } else if (key == "HEIGHT") {
                words >> image.height;
            } else if (key == "DEPTH") {
                words >> depth;
            }
        }
        // A header without a depth leaves it at 0 and gives none. The sizes must be positive
        // before they are multiplied into a buffer size.
        if (depth != 4 || image.width <= 0 || image.height <= 0) {
            return std::nullopt;
        }
        image.pixels.resize(static_cast<std::size_t>(image.width) * image.height * 4);
        in.read(reinterpret_cast<char*>(image.pixels.data()),
                static_cast<std::streamsize>(image.pixels.size()));
        // A file with fewer samples than the header promises sets the stream's fail state, so a
        // cut image is not taken for a reference.
        return in ? std::optional(image) : std::nullopt;
    }

    std::optional<RgbaImage> reference(const RgbaImage& image, int width, int height) {
        const auto in = folder_ / "in.pam";
        const auto out = folder_ / "out.pam";
        write_pam(in, image);
        // The "!" makes ImageMagick take the size as given instead of keeping the proportions. 8
        // bits and the PAM format are what read_pam expects. The two file names are reused, so a
        // later call overwrites the files of the one before.
        const std::string command = std::string(VORLAMEN_CONVERT) + " " + in.string() +
                                    " -filter Lanczos -resize " + std::to_string(width) + "x" +
                                    std::to_string(height) + "! -depth 8 PAM:" + out.string();
        if (std::system(command.c_str()) != 0) {
            return std::nullopt;
        }
        return read_pam(out);
    }

    std::filesystem::path folder_;
};

// A picture with smooth parts and hard edges, opaque or with an alpha ramp.
RgbaImage picture(int width, int height, bool ramp) {
    RgbaImage image = transparent_image(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            auto* p = &image.pixels[(static_cast<std::size_t>(y) * width + x) * 4];
            // Runs from 0 in the first column to 255 in the last; the max avoids a division by
            // zero when the image is one pixel wide.
            p[0] = static_cast<std::uint8_t>(x * 255 / std::max(1, width - 1));
            // Blocks of 5 x 3 pixels switch between 20 and 230, giving hard edges where a Lanczos
            // filter overshoots.
            p[1] = static_cast<std::uint8_t>((x / 5 + y / 3) % 2 ? 230 : 20);
            // Stays between 7 and 247, so the cast to a byte cannot wrap.
            p[2] = static_cast<std::uint8_t>(127 + 120 * std::sin(x * 0.3 + y * 0.2));
            // The ramp goes from 40 in the top row to 255 in the bottom one. It never reaches 0,
            // where the colour under the pixel would be open to choice and the comparison would
            // mean nothing.
            p[3] = ramp ? static_cast<std::uint8_t>(40 + y * 215 / std::max(1, height - 1)) : 255;
        }
    }
    return image;
}

TEST_F(LanczosReference, MatchesImageMagickWithinTwoLevels) {
    struct Row {
        const char* name;
        int width, height;
        bool ramp;
        int to_width, to_height;
    };
    const Row rows[] = {
        {"16 px up to 128", 16, 16, false, 128, 128},
        {"wide down to the cover size", 300, 100, false, 384, 128},
        {"down by an odd factor", 97, 61, false, 40, 25},
        {"down with an alpha ramp", 90, 90, true, 37, 37},
        {"up with an alpha ramp", 20, 10, true, 80, 40},
    };
    // Tolerance: at most 2 of 255 on any channel of any pixel (ImageMagick computes at 16 bits
    // and rounds once; we round once from floating point), and a mean difference below 0.5.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const RgbaImage source = picture(row.width, row.height, row.ramp);
        const auto expected = reference(source, row.to_width, row.to_height);
        ASSERT_TRUE(expected) << "convert failed";
        const RgbaImage ours = lanczos_resize(source, row.to_width, row.to_height);
        // With both sizes equal the buffers have the same length, so one index serves for both in
        // the loop below.
        ASSERT_EQ(ours.width, expected->width);
        ASSERT_EQ(ours.height, expected->height);
        int worst = 0;
        double total = 0;
        // Runs over single bytes, so alpha is held to the same tolerance as the colours.
        for (std::size_t i = 0; i < ours.pixels.size(); ++i) {
            const int difference = std::abs(int{ours.pixels[i]} - int{expected->pixels[i]});
            worst = std::max(worst, difference);
            total += difference;
        }
        EXPECT_LE(worst, 2);
        // The mean catches a small error spread over the whole image, such as a shift by part of a
        // pixel, that stays within 2 at every point.
        EXPECT_LT(total / static_cast<double>(ours.pixels.size()), 0.5);
    }
}

}  // namespace
}  // namespace vorlamen::icons
