#pragma once

#include <QAbstractButton>
#include <QString>
#include <QWidget>

#include <cstddef>
#include <functional>
#include <vector>

#include "framework/app_globals.h"

namespace vorlamen::design {

// One segment: its text, and whether it takes keyboard focus.
struct SegmentOption {
    QString label;
    bool focusable = true;
};

// A row of mutually exclusive segments in a rounded frame. Segment i is the element
// ("<id>-segment", i); `selected` equal to no segment selects none. A click reports the index.
struct Segmented {
    std::vector<SegmentOption> options;
    QString id;
    std::size_t selected = 0;
    std::function<void(std::size_t)> on_click;
};

// One segment: an auto-exclusive checkable button whose state only the owner changes.
class SegmentView final : public QAbstractButton {
    Q_OBJECT

  public:
    SegmentView(const framework::AppGlobals& globals, const SegmentOption& option, bool selected,
                QWidget* parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;
    // The colour of the 2 px border now: "ring" while focused, else transparent.
    [[nodiscard]] QColor border_color() const;

  protected:
    void nextCheckState() override {}
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    const framework::AppGlobals& globals_;
    bool selected_;
};

class SegmentedView final : public QWidget {
    Q_OBJECT

  public:
    SegmentedView(const framework::AppGlobals& globals, Segmented value, QWidget* parent = nullptr);

    [[nodiscard]] const std::vector<SegmentView*>& segments() const noexcept { return segments_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    const framework::AppGlobals& globals_;
    Segmented value_;
    std::vector<SegmentView*> segments_;
};

}  // namespace vorlamen::design
