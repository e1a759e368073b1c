#pragma once

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <optional>

#include "framework/app_globals.h"
#include "vault/item/item_content.h"
#include "vault/model/card.h"

namespace vorlamen::design::kind_icon {

// The tile standing for an item: its site image, else its card brand's mark on `tile`, else
// its kind's glyph on the kind's colour. 36 px when `large`, else 28 px, radius 8.
struct KindIcon {
    std::optional<QImage> image;
    std::optional<vault::CardBrand> brand;
    vault::ContentKind kind = vault::ContentKind::Login;
    bool large = false;
};

[[nodiscard]] int tile_px(const KindIcon& icon);
[[nodiscard]] int glyph_px(const KindIcon& icon);
// The kind's glyph asset ("kinds/secure-note.svg", …) and tile colour.
[[nodiscard]] const char* kind_asset(vault::ContentKind kind);
[[nodiscard]] QColor kind_color(const framework::AppGlobals& globals, vault::ContentKind kind);

// Draws the tile with its top left at `origin`.
void paint_kind_icon(QPainter& painter, QPointF origin, const KindIcon& icon,
                     const framework::AppGlobals& globals, qreal device_pixel_ratio);

// The tile as a widget; a brand tile has the objectName "card-brand".
class KindIconView final : public QWidget {
    Q_OBJECT

  public:
    KindIconView(const framework::AppGlobals& globals, KindIcon icon, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    const framework::AppGlobals& globals_;
    KindIcon icon_;
};

}  // namespace vorlamen::design::kind_icon
