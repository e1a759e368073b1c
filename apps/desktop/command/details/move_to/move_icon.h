#pragma once

// The square tiles of the move view: the present place, each target and the no-space state
// show one, and a selection of several items shows the layers tile in place of an item's icon.

#include <QColor>
#include <QWidget>

#include <string_view>

#include "framework/app_globals.h"

namespace vorlamen::command::details::move_to {

// A 40 px tile of `tile` with `icon` centred on it in `icon_color`.
[[nodiscard]] QWidget* move_icon(std::string_view icon, const QColor& tile,
                                 const QColor& icon_color);

// The tile standing for several items: "icons/layers.svg" on the muted background.
[[nodiscard]] QWidget* layers_icon(const framework::AppGlobals& globals);

}  // namespace vorlamen::command::details::move_to
