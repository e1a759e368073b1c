#include "design/layout_roles.h"

#include <QVariant>

namespace vorlamen::design {
namespace {

constexpr const char* overlay_property = "vorlamenOverlay";
constexpr const char* elided_property = "vorlamenElided";

}  // namespace

void mark_overlay(QWidget& widget) {
    widget.setProperty(overlay_property, true);
}

bool is_overlay(const QWidget& widget) {
    return widget.property(overlay_property).toBool();
}

void mark_elided(QWidget& widget) {
    widget.setProperty(elided_property, true);
}

bool may_elide(const QWidget& widget) {
    return widget.property(elided_property).toBool();
}

}  // namespace vorlamen::design
