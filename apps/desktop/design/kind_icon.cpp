/*
 * Draws the square tile of an item, on a caller's painter or as a widget of fixed size.
 * `paint_kind_icon` picks one of three looks in a strict order: the item's own image, then the
 * card brand, then the kind's glyph on the kind's colour. The widget keeps the icon it was built
 * with and hands it to that same function at each paint, so both ways look alike. It holds the
 * globals by reference, and they must outlive it.
 */
#include "design/kind_icon.h"

#include <QPainterPath>

#include <string>

#include "design/icon_pixmap.h"
#include "design/palette.h"

namespace vorlamen::design::kind_icon {

int tile_px(const KindIcon& icon) {
    return icon.large ? 36 : 28;
}

int glyph_px(const KindIcon& icon) {
    return icon.large ? 28 : 22;
}

const char* kind_asset(vault::ContentKind kind) {
    switch (kind) {
        case vault::ContentKind::Login:
            return "kinds/login.svg";
        case vault::ContentKind::SecureNote:
            return "kinds/secure-note.svg";
        case vault::ContentKind::CreditCard:
            return "kinds/credit-card.svg";
        case vault::ContentKind::Identity:
            return "kinds/identity.svg";
        case vault::ContentKind::ApiKey:
            return "kinds/api-key.svg";
        case vault::ContentKind::Account:
            return "kinds/account.svg";
        case vault::ContentKind::Wifi:
            return "kinds/wifi.svg";
    }
    // Reached only by a value outside the listed kinds, which is shown as a login; `kind_color`
    // falls back the same way, so glyph and colour still match.
    return "kinds/login.svg";
}

QColor kind_color(const framework::AppGlobals& globals, vault::ContentKind kind) {
    const palette::Palette& colors = palette::palette(globals);
    switch (kind) {
        case vault::ContentKind::Login:
            return colors.kind_login;
        case vault::ContentKind::SecureNote:
            return colors.kind_secure_note;
        case vault::ContentKind::CreditCard:
            return colors.kind_credit_card;
        case vault::ContentKind::Identity:
            return colors.kind_identity;
        case vault::ContentKind::ApiKey:
            return colors.kind_api_key;
        case vault::ContentKind::Account:
            return colors.kind_account;
        case vault::ContentKind::Wifi:
            return colors.kind_wifi;
    }
    return colors.kind_login;
}

void paint_kind_icon(QPainter& painter, QPointF origin, const KindIcon& icon,
                     const framework::AppGlobals& globals, qreal device_pixel_ratio) {
    const palette::Palette& colors = palette::palette(globals);
    const int tile = tile_px(icon);
    const QRectF box(origin, QSizeF(tile, tile));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!icon.image && !icon.brand) {
        // The glyph sits inside the rounded corners, so the tile needs no clip, which costs a
        // list of rows more than the rest of their paint.
        painter.setPen(Qt::NoPen);
        painter.setBrush(kind_color(globals, icon.kind));
        painter.drawRoundedRect(box, 8, 8);
        const int glyph = glyph_px(icon);
        const QPixmap image =
            image_pixmap(kind_asset(icon.kind), QSize(glyph, glyph), device_pixel_ratio);
        // Centres the glyph: (36 - 28) / 2 = 4 px on a large tile, (28 - 22) / 2 = 3 px on a small
        // one.
        const double inset = (tile - glyph) / 2.0;
        painter.drawPixmap(origin + QPointF(inset, inset), image);
        painter.restore();
        return;
    }
    // An image or a brand mark covers the whole tile up to its corners, so here the rounding has
    // to come from a clip.
    QPainterPath clip;
    clip.addRoundedRect(box, 8, 8);
    painter.setClipPath(clip);
    if (icon.image) {
        // The card colour shows through transparent parts of the image. Qt scales the image to the
        // box, so its pixel size need not match the tile.
        painter.fillPath(clip, colors.card);
        painter.drawImage(box, *icon.image);
    } else {
        // `brand` is set here: with neither image nor brand the function has already returned.
        painter.fillPath(clip, colors.tile);
        const QPixmap mark = image_pixmap(std::string(vault::card_brand_icon(*icon.brand)),
                                          QSize(tile, tile), device_pixel_ratio);
        painter.drawPixmap(origin, mark);
    }
    painter.restore();
}

KindIconView::KindIconView(const framework::AppGlobals& globals, KindIcon icon, QWidget* parent)
    : QWidget(parent), globals_(globals), icon_(std::move(icon)) {
    // Reads `icon_`, since `icon` has been moved from by now.
    setFixedSize(tile_px(icon_), tile_px(icon_));
    // The same precedence as in `paint_kind_icon`: an icon with both an image and a brand shows
    // the image, so it doesn't get the brand's name.
    if (!icon_.image && icon_.brand) {
        setObjectName(
            QString::fromUtf8(vault::card_brand_element_id.data(),
                              static_cast<qsizetype>(vault::card_brand_element_id.size())));
    }
}

void KindIconView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint_kind_icon(painter, QPointF(0, 0), icon_, globals_, devicePixelRatioF());
}

}  // namespace vorlamen::design::kind_icon
