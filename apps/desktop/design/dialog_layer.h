#pragma once

#include <QFrame>
#include <QWidget>

#include "framework/app_context.h"

namespace vorlamen::design {

// The corner radius of a dialog layer over `window`: 0 in a standard-frame window, else one
// pixel inside the window's own frame: 47 px when the smaller side of its content is at least
// 96 px, 31 px below that.
[[nodiscard]] int dialog_layer_radius(const QWidget& window);

// The layer a dialog sits on: a child of `window` covering it whole (it follows the window's
// size), its children centred both ways, filled with "background" at 0.8 of its alpha inside
// corners that follow the window. Empty: the caller adds the dialog's panel to its layout.
class DialogLayer final : public QWidget {
    Q_OBJECT

  public:
    DialogLayer(framework::AppContext& context, QWidget* window);

    [[nodiscard]] int radius() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor fill_;
};

[[nodiscard]] DialogLayer* dialog_layer(framework::AppContext& context, QWidget* window);

// A dialog's panel on a layer: 400 px wide, rounded by 32 px in the palette's card colour.
// Presses on it stay on it, so nothing below the panel sees them.
class DialogCard : public QFrame {
  public:
    explicit DialogCard(const framework::AppGlobals& globals, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    QColor card_;
};

}  // namespace vorlamen::design
