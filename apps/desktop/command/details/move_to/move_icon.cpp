/*
 * Turns an icon and two colours into a tile widget through the design kit; the several-items tile
 * takes its colours from the theme as it stands at the call and gets a fixed object name.
 */
#include "command/details/move_to/move_icon.h"

#include "design/icon_pixmap.h"
#include "design/kit/theme_set.h"

namespace vorlamen::command::details::move_to {

QWidget* move_icon(std::string_view icon, const QColor& tile, const QColor& icon_color) {
    return design::icon_tile(icon, tile, icon_color, 10);
}

QWidget* layers_icon(const framework::AppGlobals& globals) {
    QWidget* tile =
        move_icon("icons/layers.svg", design::kit::kit_color(globals, "muted.background"),
                  design::kit::kit_color(globals, "foreground"));
    tile->setObjectName(QStringLiteral("move-layers"));
    return tile;
}

}  // namespace vorlamen::command::details::move_to
