/*
 * Checks how an avatar's bytes become a 128 x 128 JPEG data URL, or nothing when the bytes are
 * refused. Pictures are drawn in memory, encoded by `png_of` or wrapped by hand into ICO and GIF
 * containers, then passed to the thumbnailer as a span. The tests compare the result with
 * ImageMagick's, probe both sides of the byte, side and decoded-size bounds, and cap the largest
 * single allocation during a decode. The last test takes the same path through an item's summary
 * and its JSON, where a refused avatar must leave a null icon. The comparison needs ImageMagick's
 * `convert` command, and the allocation tests skip themselves where their hook is absent.
 */
#include "bridge/qt_thumbnailer.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/testing/largest_allocation.h"

namespace vorlamen::desktop_bridge {
namespace {

// Both the check and the cut in `thumbnail` use this constant, so the base64 text starts exactly
// at its length.
constexpr std::string_view jpeg_prefix = "data:image/jpeg;base64,";

// The buffer writes straight into `bytes` and must be open before the save. A failed save is
// reported with EXPECT, since gtest's ASSERT macros return without a value and cannot be used in a
// function that returns one.
QByteArray png_of(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "PNG"));
    return bytes;
}

// The span is a view into the array's own storage, so the array must outlive it and stay unchanged
// while it is used. Callers therefore pass a named array or a row's field.
std::span<const std::uint8_t> span_of(const QByteArray& bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()),
            static_cast<std::size_t>(bytes.size())};
}

// Returns nullopt when the thumbnailer refuses the bytes, so that a test can tell a refusal from a
// bad result. Anything it does return must carry the prefix, be valid base64 and load as a JPEG.
std::optional<QImage> thumbnail(const QByteArray& bytes) {
    QtAvatarThumbnailer thumbnailer;
    const auto url = thumbnailer.thumbnail_data_url("image/png", span_of(bytes));
    if (!url) {
        return std::nullopt;
    }
    EXPECT_TRUE(url->starts_with(jpeg_prefix));
    // With this option a stray character yields an empty array instead of being skipped, so
    // malformed base64 fails the JPEG check that follows.
    const QByteArray jpeg =
        QByteArray::fromBase64(QByteArray::fromStdString(url->substr(jpeg_prefix.size())),
                               QByteArray::AbortOnBase64DecodingErrors);
    EXPECT_TRUE(jpeg.startsWith("\xff\xd8\xff"));
    QImage image;
    EXPECT_TRUE(image.loadFromData(jpeg, "JPEG"));
    // Both this and `reference` end in RGB888, so pixels are compared in one format.
    return image.convertToFormat(QImage::Format_RGB888);
}

// A photo-like picture: smooth gradients with some texture.
QImage gradient(int width, int height) {
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The divisor is at least 1 because the strips used below are one pixel wide or high,
            // which would otherwise divide by zero. At width 300 the last column gives 299 * 255 /
            // 299 = 255, so red spans the full range.
            const int r = x * 255 / std::max(1, width - 1);
            const int g = y * 255 / std::max(1, height - 1);
            const int b = int(127.5 + 127.5 * std::sin(x / 9.0) * std::cos(y / 13.0));
            image.setPixel(x, y, qRgb(r, g, b));
        }
    }
    return image;
}

// ImageMagick's Lanczos cover scale and centred crop, the independent reference.
QImage reference(const QTemporaryDir& dir, const QImage& picture, const QString& name) {
    // The files are named after the row, so rows that share one directory need distinct names.
    const QString in = dir.filePath(name + ".png");
    const QString out = dir.filePath(name + ".jpg");
    EXPECT_TRUE(picture.save(in, "PNG"));
    QProcess convert;
    // The `^` makes 128 x 128 a minimum instead of a maximum: 300 x 200 becomes 192 x 128, and
    // `-extent` then keeps the middle 128 columns. Without it the picture would be fitted inside
    // the square and padded.
    convert.start("convert", {in, "-filter", "Lanczos", "-resize", "128x128^", "-gravity", "center",
                              "-extent", "128x128", "-quality", "75", out});
    // This is also false when the program could not be started, so a machine without `convert`
    // fails here and does not pass unnoticed.
    EXPECT_TRUE(convert.waitForFinished(60000));
    EXPECT_EQ(convert.exitCode(), 0) << convert.readAllStandardError().toStdString();
    QImage image(out);
    EXPECT_FALSE(image.isNull());
    return image.convertToFormat(QImage::Format_RGB888);
}

TEST(QtAvatarThumbnailer, AgreesWithImageMagicksLanczosWithinTolerance) {
    // Qt has no Lanczos filter; its smooth scaling must stay within a mean absolute difference
    // of 8/255 per channel of ImageMagick's result (JPEG at quality 75 on both sides).
    constexpr double tolerance = 8.0;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Row {
        QString name;
        QImage picture;
    };
    // A single pixel is the extreme of enlargement: the whole square must come out close to this
    // one colour.
    QImage pixel(1, 1, QImage::Format_RGB888);
    pixel.setPixel(0, 0, qRgb(200, 30, 90));
    for (const Row& row :
         {Row{"photo", gradient(300, 200)}, Row{"strip", gradient(64, 512)}, Row{"pixel", pixel}}) {
        const auto ours = thumbnail(png_of(row.picture));
        ASSERT_TRUE(ours.has_value()) << row.name.toStdString();
        ASSERT_EQ(ours->size(), QSize(128, 128));
        const QImage theirs = reference(dir, row.picture, row.name);
        ASSERT_EQ(theirs.size(), QSize(128, 128));
        // Channels are summed apart so that an error in one, such as swapped red and blue, is not
        // diluted by the others. The limit of 8 allows a channel's sum to reach 8 * 16384 =
        // 131072.
        double total[3] = {0, 0, 0};
        for (int y = 0; y < 128; ++y) {
            for (int x = 0; x < 128; ++x) {
                const QRgb a = ours->pixel(x, y);
                const QRgb b = theirs.pixel(x, y);
                total[0] += std::abs(qRed(a) - qRed(b));
                total[1] += std::abs(qGreen(a) - qGreen(b));
                total[2] += std::abs(qBlue(a) - qBlue(b));
            }
        }
        const char* channels[] = {"red", "green", "blue"};
        for (int c = 0; c < 3; ++c) {
            const double mean = total[c] / (128 * 128);
            EXPECT_LE(mean, tolerance) << row.name.toStdString() << " " << channels[c];
            // The figures, for the test report (--gtest_output=xml).
            RecordProperty(row.name.toStdString() + "_" + channels[c], std::to_string(mean));
        }
    }
}

// An ICO of one entry that its directory says is 16 x 16, holding `png`.
QByteArray ico_of(const QByteArray& png) {
    // The length is given because the literal holds zero bytes, at which a plain C string would
    // end.
    QByteArray ico("\0\0\1\0\1\0\x10\x10\0\0\1\0\x20\0", 14);
    // Two 32-bit values follow, low byte first: the PNG's size and the offset at which it starts.
    // The offset is 22 because 14 + 4 + 4 bytes come before it, so it must change if the literal's
    // length does.
    for (const qsizetype value : {png.size(), qsizetype{22}}) {
        for (int shift = 0; shift < 32; shift += 8) {
            ico.append(static_cast<char>((value >> shift) & 0xff));
        }
    }
    return ico + png;
}

// A GIF of one 1 x 1 frame on a screen of `width` x 1.
QByteArray gif_on_screen(int width) {
    // Here too the explicit length keeps the bytes after the first zero.
    QByteArray gif("GIF89a\0\0\1\0\x80\0\0\0\0\0\xff\xff\xff,\0\0\0\0\1\0\1\0\0\2\2D\1\0;", 35);
    // Bytes 6 and 7 hold the screen's width, low byte first: 4097 is 0x1001, stored as 0x01 and
    // 0x10. Two bytes limit the width to 65535.
    gif[6] = static_cast<char>(width & 0xff);
    gif[7] = static_cast<char>(width >> 8);
    return gif;
}

// A picture of 16 bits a channel, which decodes to 8 bytes a pixel.
QByteArray deep_png_of(int width, int height) {
    // One flat colour compresses very well, so the file stays small and it is the decoded size
    // that decides the outcome.
    QImage image(width, height, QImage::Format_RGBX64);
    image.fill(QColor(30, 140, 200));
    return png_of(image);
}

TEST(QtAvatarThumbnailer, RefusesWhatIsOverItsBoundsOrDoesNotDecode) {
    struct Row {
        std::string name;
        QByteArray bytes;
        bool made;
    };
    QByteArray padded = png_of(gradient(8, 8));
    // The unpadded copy must be taken before the append, as it is the start of `at_bound` too.
    const QByteArray small = padded;
    // The padding brings the total to `max_avatar_bytes` + 1, and the next array to exactly
    // `max_avatar_bytes`. Both begin with the same complete PNG, and the one at the bound must
    // still decode, so the refusal of the other comes from its length and not from the trailing
    // zeros.
    padded.append(QByteArray(int(max_avatar_bytes) - padded.size() + 1, '\0'));
    QByteArray at_bound = small;
    at_bound.append(QByteArray(int(max_avatar_bytes) - at_bound.size(), '\0'));
    QByteArray truncated = png_of(gradient(40, 40));
    truncated.truncate(truncated.size() / 2);
    const std::vector<Row> rows{
        {"a small picture", small, true},
        {"4 MiB exactly", at_bound, true},
        {"one byte over 4 MiB", padded, false},
        {"4096 wide", png_of(QImage(4096, 1, QImage::Format_RGB888)), true},
        {"4097 wide", png_of(QImage(4097, 1, QImage::Format_RGB888)), false},
        {"4097 high", png_of(QImage(2, 4097, QImage::Format_RGB888)), false},
        // 2896 x 2896 x 8 bytes is just within 64 MiB decoded, 2897 x 2897 x 8 just past it.
        {"deep, within the decoded bound", deep_png_of(2896, 2896), true},
        {"deep, past the decoded bound", deep_png_of(2897, 2897), false},
        // Qt reports a GIF's frame size and decodes into its screen.
        {"a GIF on a screen of 4096 x 1", gif_on_screen(4096), true},
        {"a GIF on a screen of 4097 x 1", gif_on_screen(4097), false},
        {"an ICO entry of 16 x 16", ico_of(png_of(gradient(16, 16))), true},
        {"an ICO entry holding 4097 x 1", ico_of(png_of(QImage(4097, 1, QImage::Format_RGB888))),
         false},
        {"an ICO entry holding a deep picture past the decoded bound",
         ico_of(deep_png_of(2897, 2897)), false},
        // A document, not pixels, whatever Qt's plugins could draw of it.
        {"an SVG document",
         QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\">"
                    "<rect width=\"64\" height=\"64\" fill=\"#1e8cc8\"/></svg>"),
         false},
        {"not a picture", QByteArray("GIF89a but not really"), false},
        {"empty", QByteArray(), false},
        {"half a picture", truncated, false},
    };
    // The declared type is image/png for the GIF and ICO rows as well, and some of those must
    // succeed, so the content has to decide the decoder and not the label.
    for (const Row& row : rows) {
        QtAvatarThumbnailer thumbnailer;
        EXPECT_EQ(thumbnailer.thumbnail_data_url("image/png", span_of(row.bytes)).has_value(),
                  row.made)
            << row.name;
    }
}

// libpng allocates a chunk's declared length before it reads the chunk, in a PNG file or in an
// ICO's PNG entry.
TEST(QtAvatarThumbnailer, AsksForNoChunkThePictureDoesNotHold) {
    if (!platform::testing::LargestAllocation::available()) {
        GTEST_SKIP() << "allocations are seen through the address sanitizer's hook";
    }
    // The last chunk, IEND, becomes a text chunk that declares 704 MiB and holds four bytes.
    QByteArray png = png_of(gradient(3, 2));
    // A PNG's closing chunk is 12 bytes: length, type and checksum of four bytes each, with no
    // data.
    png.chop(12);
    // The length is stored high byte first: 0x2c000025 is 704 MiB plus 37 bytes, while only "date"
    // follows the type.
    png.append(QByteArray("\x2c\x00\x00\x25tEXtdate", 12));
    for (const QByteArray& bytes : {png, ico_of(png)}) {
        // Created after the input is built and before the thumbnailer, so its lifetime spans the
        // decode and not the encoding of the test picture.
        const platform::testing::LargestAllocation largest;
        QtAvatarThumbnailer thumbnailer;
        EXPECT_FALSE(thumbnailer.thumbnail_data_url("image/png", span_of(bytes)));
        // A refusal alone would not be enough, since a decoder could allocate the declared length
        // and then fail on the short data. The 1 MiB limit tells the two apart.
        EXPECT_LT(largest.bytes(), std::size_t{1} << 20) << (bytes == png ? "png" : "ico");
    }
}

// Scaling a 4096 x 1 strip to cover the square before cutting it would take 256 MiB.
TEST(QtAvatarThumbnailer, ScalesOnlyTheSquareItKeeps) {
    if (!platform::testing::LargestAllocation::available()) {
        GTEST_SKIP() << "allocations are seen through the address sanitizer's hook";
    }
    // Covering the square with a 4096 x 1 strip means scaling by 128, to 524288 x 128 pixels of 4
    // bytes, which is the 256 MiB. The 4096 x 3 strip would still need about 85 MiB, whereas the
    // kept square takes 64 KiB.
    for (const QSize size : {QSize(4096, 1), QSize(1, 4096), QSize(4096, 3)}) {
        const QByteArray png = png_of(gradient(size.width(), size.height()));
        const platform::testing::LargestAllocation largest;
        // The helper also decodes the JPEG inside the measured span, which adds little: 128 x 128
        // x 3 bytes is 48 KiB.
        EXPECT_TRUE(thumbnail(png).has_value()) << size.width() << " x " << size.height();
        EXPECT_LT(largest.bytes(), std::size_t{1} << 20) << size.width() << " x " << size.height();
    }
}

TEST(QtAvatarThumbnailer, AnIdentitysSummaryShowsItsAvatarOrNoIcon) {
    QByteArray over = png_of(gradient(8, 8));
    // A valid picture followed by a full bound's worth of zeros is over the limit whatever the
    // picture's own size.
    over.append(QByteArray(int(max_avatar_bytes), '\0'));
    struct Row {
        std::string name;
        QByteArray avatar;
        bool icon;
    };
    for (const Row& row :
         {Row{"a picture", png_of(gradient(300, 200)), true},
          Row{"over the byte bound", over, false},
          Row{"over the pixel bound", png_of(QImage(4097, 2, QImage::Format_RGB888)), false},
          Row{"not a picture", QByteArray("not a picture"), false}}) {
        vault::Item item;
        vault::Identity identity;
        identity.first_name = vault::SecretString("Ana");
        identity.avatar = vault::Avatar{vault::SecretString("image/png"),
                                        vault::SecretBytes(span_of(row.avatar))};
        item.content = std::move(identity);
        QtAvatarThumbnailer thumbnailer;
        // The fields are set by position, so a change in their order must be followed here. The
        // thumbnailer is the one pointer that is not null.
        bridge::SummaryContext context{{nullptr, false}, nullptr, &thumbnailer, {}, nullptr};
        const bridge::ItemSummary summary = bridge::summarize_item(item, context);
        vault::SecretBytes json =
            bridge::serialize_app_message(bridge::Reply{1, bridge::ItemsResult{{summary}, false}});
        const std::string text(json.span().begin(), json.span().end());
        // Both sides are booleans: the text must lack a null icon exactly when the row expects a
        // picture. This covers the serialized form, and the block below covers the value in the
        // summary.
        EXPECT_EQ(text.find(R"("icon":null)") == std::string::npos, row.icon) << row.name;
        if (row.icon) {
            ASSERT_TRUE(summary.icon.has_value());
            EXPECT_TRUE(summary.icon->starts_with(jpeg_prefix));
            QImage image;
            ASSERT_TRUE(image.loadFromData(QByteArray::fromBase64(QByteArray::fromStdString(
                                               summary.icon->substr(jpeg_prefix.size()))),
                                           "JPEG"));
            EXPECT_EQ(image.size(), QSize(128, 128));
        }
    }
}

}  // namespace
}  // namespace vorlamen::desktop_bridge
