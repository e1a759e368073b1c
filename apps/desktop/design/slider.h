#pragma once

#include <QColor>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <optional>

#include "design/inputs/slider_state.h"
#include "framework/app_globals.h"

namespace vorlamen::design {

// A horizontal slider over a `SliderState` the owner keeps (and observes for changes): an 8 px
// track, a `key_mark` fill up to a 24 px thumb with a 4 px border (`thumb_border`, `card` when
// none), and a 34 px ring round the thumb while focused. `label` is its accessible name.
// Pressing or dragging sets the value; the arrows, Home and End move it when no modifier is held,
// and every other key passes on.
struct Slider {
    bool focusable = true;
    QString label;
    SliderState* state = nullptr;
    std::optional<QColor> thumb_border;
};

// The slider's height and the ring's overhang above and below it, kept as a transparent margin.
inline constexpr double slider_height = 24;
inline constexpr double slider_ring_overhang = 5;

// Where the parts of a slider `width` px wide sit at `position` (0 to 1), in coordinates whose
// y = 0 is the top of the 24 px track area.
struct SliderGeometry {
    QRectF track;
    QRectF fill;
    QRectF thumb;
    QRectF ring;
};
[[nodiscard]] SliderGeometry slider_geometry(double width, double position) noexcept;

// The key's move of the slider, or none for a key the slider does not handle.
[[nodiscard]] std::optional<SliderKey> slider_key(int key,
                                                  Qt::KeyboardModifiers modifiers) noexcept;

class SliderView final : public QWidget {
    Q_OBJECT

  public:
    SliderView(const framework::AppGlobals& globals, Slider value, QWidget* parent = nullptr);

    [[nodiscard]] SliderGeometry geometry_now() const noexcept;
    [[nodiscard]] QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    void set_from_x(double x);

    const framework::AppGlobals& globals_;
    Slider value_;
};

}  // namespace vorlamen::design
