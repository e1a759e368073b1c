#pragma once

// How a widget takes part in the layout around it, beyond what its geometry says: one that lies
// over its siblings on purpose, and one whose text may be cut with "…". The layout checks read
// these to tell a meant overlap or cut from a fault.

#include <QWidget>

namespace vorlamen::design {

// `widget` is drawn over its siblings on purpose (a header the rows scroll under, a toast, a
// layer that covers the window).
void mark_overlay(QWidget& widget);
[[nodiscard]] bool is_overlay(const QWidget& widget);

// `widget` lies over the foot of a scrolling list that must not be drawn beneath it (a card or
// a bar without a background of its own); it is an overlay too.
void mark_covering(QWidget& widget, bool covering = true);
[[nodiscard]] bool is_covering(const QWidget& widget);

// `widget` may show its text cut at its width.
void mark_elided(QWidget& widget);
[[nodiscard]] bool may_elide(const QWidget& widget);

}  // namespace vorlamen::design
