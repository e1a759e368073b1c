#pragma once

#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <QWidget>

#include <functional>

#include "framework/app_globals.h"

namespace vorlamen::design {

// Fills `area` with a vertical gradient from the theme's background colour at no opacity (top)
// to the same colour opaque (bottom), so that what scrolls under the area fades out.
void paint_fade_to_background(QPainter& painter, const QRectF& area,
                              const framework::AppGlobals& globals);
// The same gradient over `area`'s bounds, filling only `area` (a box cut to the window's
// rounded corners).
void paint_fade_to_background(QPainter& painter, const QPainterPath& area,
                              const framework::AppGlobals& globals);

// An area laid over the bottom of a scrolling list (a footer, an action bar): painted with
// `paint_fade_to_background` while `faded`, else left clear.
class FadeArea final : public QWidget {
    Q_OBJECT

  public:
    FadeArea(const framework::AppGlobals& globals, QWidget* parent);
    void set_faded(bool faded);
    // The part of the area that is filled, given the area; its whole rectangle by default.
    void set_shape(std::function<QPainterPath(const QWidget&)> shape);
    [[nodiscard]] bool faded() const noexcept { return faded_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    const framework::AppGlobals& globals_;
    bool faded_ = true;
    std::function<QPainterPath(const QWidget&)> shape_;
};

}  // namespace vorlamen::design
