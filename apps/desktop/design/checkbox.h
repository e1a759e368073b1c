#pragma once

#include <QAbstractButton>
#include <QRectF>
#include <QString>

#include <functional>

#include "framework/app_globals.h"

namespace vorlamen::design {

// The 20 px checkbox of forms and dialogs with its label to the right; the whole row is the
// click target. `focusable` makes it take keyboard focus (and show its 30 px ring while it holds
// it). A click reports the opposite of `checked`; disabled, it reports nothing and is drawn at
// half opacity.
struct Checkbox {
    bool focusable = false;
    std::function<void(bool)> on_click;
    QString label;
    QString id;
    bool checked = false;
    bool disabled = false;
};

// The box's size and the ring's overhang, kept as a transparent margin around the box.
inline constexpr double checkbox_box = 20;
inline constexpr double checkbox_ring_overhang = 5;

// The box and its focus ring in the row's coordinates.
[[nodiscard]] QRectF checkbox_box_rect() noexcept;
[[nodiscard]] QRectF checkbox_ring_rect() noexcept;

class CheckboxView final : public QAbstractButton {
    Q_OBJECT

  public:
    CheckboxView(const framework::AppGlobals& globals, Checkbox value, QWidget* parent = nullptr);

    [[nodiscard]] bool focus_ring_shown() const;
    [[nodiscard]] QSize sizeHint() const override;

  protected:
    void nextCheckState() override {}
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    const framework::AppGlobals& globals_;
    Checkbox value_;
};

}  // namespace vorlamen::design
