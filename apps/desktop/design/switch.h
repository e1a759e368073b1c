#pragma once

#include <QAbstractButton>
#include <QRectF>
#include <QString>

#include <functional>

#include "framework/app_globals.h"

namespace vorlamen::design {

// The 44 x 24 on / off pill of settings rows. It draws no text: `label` is its accessible name.
// A click reports the opposite of `checked` to `on_click`; disabled, it reports nothing.
struct Switch {
    std::function<void(bool)> on_click;
    QString label;
    QString id;
    bool checked = false;
    bool disabled = false;
};

// The size of the pill and of the focus ring around it (4 px: 2 px of background, 2 px "ring"),
// which the widget keeps as a transparent margin so that it is never clipped.
inline constexpr double switch_width = 44;
inline constexpr double switch_height = 24;
inline constexpr double switch_ring = 4;

// The thumb inside the track at (0, 0): 3 px from the left edge, or from the right edge when
// checked and enabled. A disabled switch keeps its thumb left.
[[nodiscard]] QRectF switch_thumb_rect(bool checked, bool disabled) noexcept;

// A checkable button whose state only the owner changes: a click reports, the owner sets the
// new value (`set_value`). The focus rings show after keyboard focus only and go at a mouse press.
class SwitchView : public QAbstractButton {
    Q_OBJECT

  public:
    SwitchView(const framework::AppGlobals& globals, Switch value, QWidget* parent = nullptr);

    // Shows `value` in place (name, label, checked and disabled state, click handler); the
    // keyboard focus stays where it was unless the switch becomes disabled.
    void set_value(Switch value);
    [[nodiscard]] const Switch& value() const noexcept { return value_; }

    // The track's rectangle in the widget.
    [[nodiscard]] QRectF track_rect() const noexcept;
    [[nodiscard]] bool focus_ring_shown() const noexcept { return ring_shown_; }
    [[nodiscard]] QSize sizeHint() const override;

  protected:
    void nextCheckState() override {}
    bool hitButton(const QPoint& pos) const override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    const framework::AppGlobals& globals_;
    Switch value_;
    bool ring_shown_ = false;
};

}  // namespace vorlamen::design
