/*
 * Takes a text through to the envelope label's pixels: the text becomes an SVG document, the
 * document a raster, and the raster a scaled and cropped image with an offset. The raster is
 * compared with an outside renderer that sees one font, and measured by the extent of its painted
 * pixels where only size matters. Documents that are not well-formed XML must give null images.
 * The cases share no state; each builds its own documents and images.
 */
#include "onboarding/view/envelope_label_image.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <string>

#include "design/app_assets.h"
#include "onboarding/core/envelope_label.h"

namespace vorlamen::onboarding {
namespace {

// The label's document for `text`, with letter spacing 0 when not `spaced`.
std::string label_document(std::string_view text, bool spaced = true) {
    std::string svg = envelope_label_svg(text);
    if (!spaced) {
        // Must match the attribute in the generated document byte for byte, so a new spacing value
        // there has to be repeated here.
        const std::string_view spacing = "letter-spacing=\"1.44\"";
        const auto at = svg.find(spacing);
        // ASSERT_NE can't be used in a function that returns a value. If the attribute is missing,
        // `replace` at npos throws std::out_of_range, which still fails the test.
        EXPECT_NE(at, std::string::npos);
        svg.replace(at, spacing.size(), "letter-spacing=\"0\"");
    }
    return svg;
}

// Columns are inclusive, so the painted width is right - left + 1. Both stay -1 when nothing is
// painted.
struct InkBounds {
    int left = -1;
    int right = -1;
    int count = 0;
};

// Any alpha above zero counts, so faint antialiased edges are ink too. Rows are read as QRgb,
// which needs a 32-bit format. A null image has no rows and gives -1, -1, 0.
InkBounds ink_bounds(const QImage& image) {
    InkBounds bounds;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) == 0)
                continue;
            ++bounds.count;
            // The first painted pixel needs its own case, because -1 would win every `min`. Ink at
            // column 12 and then 7 gives left 12, then 7, while right stays 12.
            bounds.left = bounds.left < 0 ? x : std::min(bounds.left, x);
            bounds.right = std::max(bounds.right, x);
        }
    }
    return bounds;
}

TEST(EnvelopeLabelImage, IsThePremultipliedDoubleSizeRaster) {
    const QImage image = rasterise_envelope_label(label_document("If I forget"));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(1136, 596));
    EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_GT(ink_bounds(image).count, 0);
}

// The reference is the librsvg command line at zoom 2, whose fontconfig knows only the built-in
// Rubik Bold.
TEST(EnvelopeLabelImage, MatchesTheCommandLineRenderer) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir("fonts"));
    QFile font(dir.filePath("fonts/Rubik-Bold.ttf"));
    ASSERT_TRUE(font.open(QIODevice::WriteOnly));
    font.write(design::builtin_resource("fonts/Rubik-Bold.ttf"));
    font.close();
    QFile config(dir.filePath("fonts.conf"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    // The cache goes into the temporary directory as well, so the child process doesn't use the
    // user's font cache.
    config.write(QStringLiteral("<?xml version=\"1.0\"?>\n<fontconfig><dir>%1</dir>"
                                "<cachedir>%2</cachedir></fontconfig>\n")
                     .arg(dir.filePath("fonts"), dir.filePath("cache"))
                     .toUtf8());
    config.close();

    // The last text holds characters that XML reserves, so it also checks that they are escaped
    // and drawn the same by both renderers.
    for (const std::string_view text : {"If I forget", "Se eu esquecer", "A&B<C>"}) {
        SCOPED_TRACE(std::string(text));
        const std::string svg = label_document(text);
        QFile input(dir.filePath("label.svg"));
        ASSERT_TRUE(input.open(QIODevice::WriteOnly));
        input.write(svg.data(), static_cast<qint64>(svg.size()));
        input.close();

        QProcess convert;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Set for the child only; this process keeps its own fontconfig settings.
        environment.insert("FONTCONFIG_FILE", config.fileName());
        convert.setProcessEnvironment(environment);
        convert.start(VORLAMEN_RSVG_CONVERT,
                      {"--zoom", "2", "-o", dir.filePath("label.png"), input.fileName()});
        ASSERT_TRUE(convert.waitForFinished(60000));
        ASSERT_EQ(convert.exitCode(), 0) << convert.readAllStandardError().toStdString();

        const QImage expected =
            QImage(dir.filePath("label.png")).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QImage image = rasterise_envelope_label(svg);
        // The loops below index both images by one image's bounds, so the sizes must agree first.
        ASSERT_EQ(image.size(), expected.size());
        int worst = 0;
        for (int y = 0; y < image.height(); ++y) {
            const auto* ours = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            const auto* theirs = reinterpret_cast<const QRgb*>(expected.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                worst = std::max({worst, std::abs(qRed(ours[x]) - qRed(theirs[x])),
                                  std::abs(qGreen(ours[x]) - qGreen(theirs[x])),
                                  std::abs(qBlue(ours[x]) - qBlue(theirs[x])),
                                  std::abs(qAlpha(ours[x]) - qAlpha(theirs[x]))});
            }
        }
        // PNG stores colour without premultiplied alpha, so the round trip can shift a channel by
        // rounding. 127 against 128 passes, 125 against 127 does not.
        EXPECT_LE(worst, 1);
        // Two null or two blank images would pass the checks above; this one rejects them.
        EXPECT_GT(ink_bounds(image).count, 0);
    }
}

TEST(EnvelopeLabelImage, LetterSpacingWidensTheText) {
    const InkBounds spaced = ink_bounds(rasterise_envelope_label(label_document("If I forget")));
    const InkBounds tight =
        ink_bounds(rasterise_envelope_label(label_document("If I forget", false)));
    // With no ink the tight extent would be 0 and the comparison would prove nothing. The expected
    // gain is 10 x 1.44 x 2 = 28.8 pixels, about 28.3 after the turn, so 20 leaves room for
    // antialiased edges.
    ASSERT_GT(tight.count, 0);
    // Ten gaps of 1.44 units at scale 2, less what the -11 degree turn takes off.
    EXPECT_GT(spaced.right - spaced.left, tight.right - tight.left + 20);
}

// Run again by CTest with a fontconfig configuration that lists no font.
TEST(EnvelopeLabelImage, DrawsTextWithoutSystemFonts) {
    const QImage image = rasterise_envelope_label(label_document("If I forget"));
    ASSERT_FALSE(image.isNull());
    const InkBounds bounds = ink_bounds(image);
    // An image of the right size could still lack its glyphs, so the amount and the width of the
    // ink are checked, not just that an image came back.
    EXPECT_GT(bounds.count, 1000);
    EXPECT_GT(bounds.right - bounds.left, 200);
}

// The label's document with `text` put in unescaped.
std::string unescaped(std::string_view text) {
    std::string svg = envelope_label_svg("X");
    // "X" is a single character that needs no escaping, so the search finds the text element, + 1
    // steps over ">" and exactly the X is replaced.
    svg.replace(svg.find(">X<") + 1, 1, text);
    return svg;
}

TEST(EnvelopeLabelImage, RefusedDocumentsGiveANullImage) {
    struct Row {
        const char* name;
        std::string svg;
    };
    const Row rows[] = {
        {"empty", ""},
        {"not closed", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"568\""},
        {"raw ampersand", unescaped("A&B")},
        {"raw angle bracket", unescaped("A<B")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(rasterise_envelope_label(row.svg).isNull());
    }
}

// The fitted label, put back at its offset into a transparent box, must be the scaled label
// pixel for pixel: the cut may drop only transparent pixels.
TEST(EnvelopeLabelImage, FittedLabelKeepsEveryPaintedPixelAtItsPlace) {
    QImage blank(40, 20, QImage::Format_ARGB32_Premultiplied);
    blank.fill(Qt::transparent);
    // The block covers columns 12 to 29 and rows 5 to 8. Halving merges row 5 with the clear row
    // 4, so the scaled block has a half transparent edge that the cut must keep.
    QImage block = blank;
    for (int y = 5; y < 9; ++y)
        for (int x = 12; x < 30; ++x)
            block.setPixel(x, y, qRgba(25, 25, 25, 255));
    const QImage drawn = rasterise_envelope_label(label_document("If I forget"));
    ASSERT_FALSE(drawn.isNull());
    struct Case {
        const char* name;
        QImage label;
        QSize box;
        bool painted;
    };
    const Case cases[] = {
        {"null", QImage(), QSize(40, 20), false},
        {"transparent", blank, QSize(40, 20), false},
        {"block at its size", block, QSize(40, 20), true},
        {"block scaled down", block, QSize(20, 10), true},
        {"the label in its box", drawn, QSize(568, 298), true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const FittedLabel fitted = fit_envelope_label(test.label, test.box);
        // A label with nothing painted, null or fully transparent, must give a null image.
        ASSERT_EQ(!fitted.image.isNull(), test.painted);
        if (!test.painted)
            continue;
        const QImage scaled =
            test.label.scaled(test.box, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // Without this an uncropped copy at offset 0 would pass the rebuild below.
        EXPECT_LT(fitted.image.width() * fitted.image.height(),
                  scaled.width() * scaled.height() / 2);
        QImage rebuilt(test.box, QImage::Format_ARGB32_Premultiplied);
        rebuilt.fill(Qt::transparent);
        for (int y = 0; y < fitted.image.height(); ++y)
            for (int x = 0; x < fitted.image.width(); ++x)
                rebuilt.setPixel(fitted.offset + QPoint(x, y), fitted.image.pixel(x, y));
        EXPECT_EQ(rebuilt, scaled);
        // Ink in the first and last columns shows that no clear column is left at either side.
        EXPECT_EQ(ink_bounds(fitted.image).left, 0);
        EXPECT_EQ(ink_bounds(fitted.image).right, fitted.image.width() - 1);
    }
}

}  // namespace
}  // namespace vorlamen::onboarding
