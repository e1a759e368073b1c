#pragma once

#include <QPainter>
#include <QString>
#include <QWidget>

#include "framework/app_globals.h"

namespace vorlamen::design {

// One key hint: a 24 px high plate, at least 24 px wide, 6 px padding each side, the text in
// Rubik 12 px weight 500 centred. Selected (its row is the selected one), the plate is "border"
// instead of "muted.background".
struct Keycap {
    QString text;
    bool selected = false;
};

[[nodiscard]] QSize keycap_size(const Keycap& keycap);

// Draws `keycap` with its top left at `origin`.
void paint_keycap(QPainter& painter, QPointF origin, const Keycap& keycap,
                  const framework::AppGlobals& globals);

class KeycapView final : public QWidget {
    Q_OBJECT

  public:
    KeycapView(const framework::AppGlobals& globals, Keycap keycap, QWidget* parent = nullptr);

    void set_keycap(Keycap keycap);
    [[nodiscard]] const Keycap& keycap() const noexcept { return keycap_; }
    [[nodiscard]] QSize sizeHint() const override { return keycap_size(keycap_); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    const framework::AppGlobals& globals_;
    Keycap keycap_;
};

}  // namespace vorlamen::design
