#pragma once

#include <QString>
#include <QWidget>

#include "framework/app_globals.h"

namespace vorlamen::design {

// A 6 px bar: the "border" track and, from the left, the `key_mark` indicator over `value` of
// the width (callers pass 0 .. 1; the indicator is clipped to the bar). `label` names the task
// for accessibility only.
struct ProgressBar {
    QString id;
    QString label;
    float value = 0;
};

// The percentage the bar reports: `value` × 100 clamped to 0 .. 100; NaN reports 0.
[[nodiscard]] double progress_percentage(float value);

class ProgressBarView final : public QWidget {
    Q_OBJECT

  public:
    ProgressBarView(const framework::AppGlobals& globals, ProgressBar bar,
                    QWidget* parent = nullptr);

    [[nodiscard]] double percentage() const { return progress_percentage(bar_.value); }
    // Moves the indicator to `value` (0 .. 1).
    void set_value(float value);
    // The indicator's width in px at the current size, before clipping.
    [[nodiscard]] double indicator_width() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    const framework::AppGlobals& globals_;
    ProgressBar bar_;
};

}  // namespace vorlamen::design
