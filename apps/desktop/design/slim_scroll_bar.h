#pragma once

#include <QColor>
#include <QScrollBar>

#include "framework/app_globals.h"

namespace vorlamen::design {

// A vertical scroll bar drawn as a slim rounded thumb in the muted colour, and nothing while
// there is nothing to scroll.
class SlimScrollBar final : public QScrollBar {
  public:
    SlimScrollBar(const framework::AppGlobals& globals, QWidget* parent);

    [[nodiscard]] QSize sizeHint() const override { return {8, 0}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor thumb_;
};

}  // namespace vorlamen::design
