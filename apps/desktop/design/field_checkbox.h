#pragma once

#include <QString>
#include <QWidget>

#include <functional>

#include "framework/app_globals.h"

namespace vorlamen::design::field {

// The plain checkbox of the account windows: a 20 px box and a wrapping sentence beside it, the
// whole row clickable, reporting the opposite of `checked` to `on_change`; it takes the keyboard
// focus, Space toggles it, and the focus shows as a ring around the box. No disabled state.
struct Checkbox {
    QString id;
    QString label;
    std::function<void(bool)> on_change;
    bool checked = false;
};

class CheckboxView final : public QWidget {
    Q_OBJECT

  public:
    CheckboxView(const framework::AppGlobals& globals, Checkbox value, QWidget* parent = nullptr);

    [[nodiscard]] QWidget* box() const noexcept { return box_; }
    [[nodiscard]] QWidget* label() const noexcept { return label_; }

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    Checkbox value_;
    QWidget* box_;
    QWidget* label_;
    QColor ring_;
    bool focus_shown_ = false;
};

}  // namespace vorlamen::design::field
