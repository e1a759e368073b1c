#pragma once

#include <QString>
#include <QWidget>

#include <functional>

#include "framework/app_globals.h"

namespace vorlamen::design::field {

// The plain checkbox of the account windows: a 20 px box and a wrapping sentence beside it, the
// whole row clickable, reporting the opposite of `checked` to `on_change`. No focus ring and no
// disabled state.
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

  private:
    Checkbox value_;
    QWidget* box_;
    QWidget* label_;
};

}  // namespace vorlamen::design::field
