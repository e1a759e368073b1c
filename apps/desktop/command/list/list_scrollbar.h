#pragma once

#include <QPointer>
#include <QRect>
#include <QScrollBar>

namespace vorlamen::command {

// The length of a rem in logical pixels: the base text size.
inline constexpr double rem_px = 16.0;

// The track of a scrollbar laid over `list` (a rectangle in its parent's coordinates) at its
// right edge, `width` px wide: from `top` rem below the list's top to `bottom` rem above its
// bottom, lengthened by `extra` rem. Its height is never negative; lengths that are NaN count
// as 0.
[[nodiscard]] QRect list_scrollbar_track(const QRect& list, int width, double top, double bottom,
                                         double extra);

// Lays a vertical scrollbar over `list`, a child of the list's parent drawn above its other
// children, that follows `scroll` (the list's own vertical scroll: its range, page and value)
// and moves it when dragged. It keeps its track (see `list_scrollbar_track`) as the list moves
// or resizes, hides while there is nothing to scroll, and goes with the list.
QScrollBar* list_scrollbar(QScrollBar& scroll, QWidget& list, double top, double bottom,
                           double extra);
// Moves the bottom of the track of `bar`, made by `list_scrollbar`, to `bottom` rem above the
// list's bottom; another bar is left as it is.
void set_list_scrollbar_bottom(QScrollBar& bar, double bottom);

}  // namespace vorlamen::command
