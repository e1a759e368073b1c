// The brand mark of the sign-up and sign-in screens.

#include "auth/logo.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <string_view>

#include "design/app_assets.h"

namespace vorlamen::auth {
namespace {

// The highest x of a pixel with any ink in `image`, or -1.
int rightmost_ink(const QImage& image) {
    // Columns are scanned from the right, so the first pixel with any alpha already has the
    // highest x, and the search can stop there.
    for (int x = image.width() - 1; x >= 0; --x) {
        for (int y = 0; y < image.height(); ++y) {
            if (qAlpha(image.pixel(x, y)) != 0) {
                return x;
            }
        }
    }
    return -1;
}

TEST(BrandLogo, EachAssetHoldsItsWordWithinItsViewBox) {
    for (const std::string_view path : {"brand/logo.svg", "brand/logo-dark.svg"}) {
        SCOPED_TRACE(path);
        auto bytes = design::app_assets().load(path);
        // Two checks: the load itself may fail, and a load that succeeds may still hold no asset.
        ASSERT_TRUE(bytes && *bytes);
        QSvgRenderer renderer(**bytes);
        ASSERT_TRUE(renderer.isValid());
        const QSize box = renderer.viewBox().size();
        // Drawn at its own size into a wider image: ink past the view box would be cut.
        QImage image(box.width() + 64, box.height(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined pixels, which the ink scan could take for drawing.
        image.fill(Qt::transparent);
        {
            // The scope ends the painter before the image is read.
            QPainter painter(&image);
            renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(box)));
        }
        const int right = rightmost_ink(image);
        // For a box 540 wide, the last ink must lie from x = 406 to x = 538: far enough right for
        // the whole word to be there, with the box's last column left empty.
        EXPECT_GT(right, box.width() * 3 / 4);
        EXPECT_LT(right, box.width() - 1);
    }
}

TEST(BrandLogo, DrawsInItsBoxWithTheAssetsProportions) {
    struct Row {
        const char* name;
        QSizeF view_box, box;
        QRectF target;
    };
    // The smaller scale wins. In the 54 by 24 box the width limits: 140 * 54 / 540 = 14 high, and
    // (24 - 14) / 2 = 5 centres it. An empty view box gives an empty target instead of a division
    // by zero.
    const Row rows[] = {
        {"wider box: fits the height, at the left",
         {540, 140},
         {160, 24},
         {0, 0, 540 * 24 / 140.0, 24}},
        {"taller box: fits the width, centred", {540, 140}, {54, 24}, {0, 5, 54, 14}},
        {"no view box", {0, 0}, {160, 24}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QRectF target = logo_target(row.view_box, row.box);
        EXPECT_NEAR(target.x(), row.target.x(), 1e-9);
        EXPECT_NEAR(target.y(), row.target.y(), 1e-9);
        EXPECT_NEAR(target.width(), row.target.width(), 1e-9);
        EXPECT_NEAR(target.height(), row.target.height(), 1e-9);
    }
    const BrandLogo logo("brand/logo-dark.svg");
    EXPECT_EQ(logo.size(), QSize(logo_width, logo_height));
}

}  // namespace
}  // namespace vorlamen::auth
