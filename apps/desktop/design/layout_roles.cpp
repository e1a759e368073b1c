/*
 * Keeps each layout role as a dynamic Qt property on the widget itself, so a widget that was never
 * marked reads as false.
 */
#include "design/layout_roles.h"

#include <QVariant>

namespace vorlamen::design {
namespace {

constexpr const char* overlay_property = "vorlamenOverlay";
constexpr const char* elided_property = "vorlamenElided";
constexpr const char* covering_property = "vorlamenCovering";

}  // namespace

void mark_overlay(QWidget& widget) {
    widget.setProperty(overlay_property, true);
}

bool is_overlay(const QWidget& widget) {
    return widget.property(overlay_property).toBool();
}

void mark_covering(QWidget& widget, bool covering) {
    // Marked whatever `covering` is: passing false clears the covering role alone, and the widget
    // stays an overlay.
    mark_overlay(widget);
    widget.setProperty(covering_property, covering);
}

bool is_covering(const QWidget& widget) {
    return widget.property(covering_property).toBool();
}

void mark_elided(QWidget& widget) {
    widget.setProperty(elided_property, true);
}

bool may_elide(const QWidget& widget) {
    return widget.property(elided_property).toBool();
}

}  // namespace vorlamen::design
