/*
 * Lays a second vertical scrollbar over a list and keeps it in step with the list's own scroll. A
 * helper owned by the bar watches the list's events to place the bar, and copies range, steps and
 * value whenever the scroll signals a change. Dragging goes the other way, through the bar's value
 * signal. The list and its scroll may be destroyed before the bar, so the helper holds them by
 * guarded pointers.
 */
#include "command/list/list_scrollbar.h"

#include <QEvent>

#include <algorithm>
#include <cmath>
#include <limits>
#include "design/layout_roles.h"

namespace vorlamen::command {
namespace {

// Rem lengths to pixels, saturated to what a widget rectangle can hold.
int rem_to_px(double rem) {
    const double px = std::round(rem * rem_px);
    // NaN has to be caught before the clamp, which would let it through to a cast that is
    // undefined for it. Infinities are clamped; 1.5 rem gives 24 px.
    if (std::isnan(px)) {
        return 0;
    }
    constexpr double limit = 16'777'215.0;
    return static_cast<int>(std::clamp(px, -limit, limit));
}

// The object name of a bar's `TrackKeeper`, by which the bar's setters find it.
constexpr const char* keeper_name = "list-scrollbar-track";

// Keeps the bar over the list and in step with the list's scroll.
class TrackKeeper final : public QObject {
  public:
    TrackKeeper(QScrollBar& bar, QScrollBar& scroll, QWidget& list, double top, double bottom,
                double extra)
        : QObject(&bar),
          bar_(&bar),
          scroll_(&scroll),
          list_(&list),
          top_(top),
          bottom_(bottom),
          extra_(extra) {
        setObjectName(QString::fromLatin1(keeper_name));
        list.installEventFilter(this);
    }

    void place(const QWidget& list) {
        bar_->setGeometry(
            list_scrollbar_track(list.geometry(), bar_->sizeHint().width(), top_, bottom_, extra_));
        bar_->raise();
    }

    void set_bottom(double bottom) {
        bottom_ = bottom;
        if (!list_.isNull()) {
            place(*list_);
        }
    }

    void follow() {
        if (scroll_.isNull()) {
            return;
        }
        // The range goes first because `setValue` clamps to the range in force: with an old range
        // of 0 to 100, a new value of 300 would end as 100.
        bar_->setRange(scroll_->minimum(), scroll_->maximum());
        bar_->setPageStep(scroll_->pageStep());
        bar_->setSingleStep(scroll_->singleStep());
        bar_->setValue(scroll_->value());
        // `isHidden` is true for a list hidden itself, not for one whose window is yet to be
        // shown, so the bar can appear along with that window.
        bar_->setVisible(scroll_->maximum() > scroll_->minimum() && !list_.isNull() &&
                         !list_->isHidden());
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
                place(*static_cast<QWidget*>(watched));
                break;
            case QEvent::Show:
            case QEvent::Hide:
                place(*static_cast<QWidget*>(watched));
                follow();
                break;
            default:
                break;
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    QScrollBar* bar_;
    QPointer<QScrollBar> scroll_;
    QPointer<QWidget> list_;
    double top_;
    double bottom_;
    double extra_;
};

}  // namespace

QRect list_scrollbar_track(const QRect& list, int width, double top, double bottom, double extra) {
    const int w = std::clamp(width, 0, std::max(0, list.width()));
    const qint64 y = static_cast<qint64>(list.top()) + rem_to_px(top);
    const qint64 height =
        static_cast<qint64>(list.height()) - rem_to_px(top) - rem_to_px(bottom) + rem_to_px(extra);
    // Limiting both position and height to half the int range keeps the rectangle's bottom edge,
    // their sum less one, inside an int.
    const auto fit = [](qint64 v) {
        return static_cast<int>(std::clamp<qint64>(v, std::numeric_limits<int>::min() / 2,
                                                   std::numeric_limits<int>::max() / 2));
    };
    // `right()` is the last pixel inside, hence the + 1: a list at x 10, 200 wide, with a 12 px
    // bar gives x 198.
    return {list.right() + 1 - w, fit(y), w, fit(std::max<qint64>(0, height))};
}

void set_list_scrollbar_bottom(QScrollBar& bar, double bottom) {
    if (QObject* keeper =
            bar.findChild<QObject*>(QString::fromLatin1(keeper_name), Qt::FindDirectChildrenOnly)) {
        static_cast<TrackKeeper*>(keeper)->set_bottom(bottom);
    }
}

QScrollBar* list_scrollbar(QScrollBar& scroll, QWidget& list, double top, double bottom,
                           double extra) {
    auto* bar = new QScrollBar(Qt::Vertical, list.parentWidget());
    bar->setObjectName(QStringLiteral("list-scrollbar"));
    design::mark_overlay(*bar);
    // The bar is the list's sibling, not its child, so the list's destruction has to be passed on
    // to it.
    QObject::connect(&list, &QObject::destroyed, bar, &QObject::deleteLater);
    auto* keeper = new TrackKeeper(*bar, scroll, list, top, bottom, extra);
    QObject::connect(&scroll, &QScrollBar::rangeChanged, keeper, [keeper] { keeper->follow(); });
    QObject::connect(&scroll, &QScrollBar::valueChanged, keeper, [keeper] { keeper->follow(); });
    QObject::connect(&scroll, &QObject::destroyed, bar, &QWidget::hide);
    QObject::connect(bar, &QScrollBar::valueChanged, &scroll, [&scroll](int value) {
        // `follow` sets the bar's value, which comes back here; the comparison ends that round
        // trip.
        if (scroll.value() != value) {
            scroll.setValue(value);
        }
    });
    keeper->place(list);
    keeper->follow();
    return bar;
}

}  // namespace vorlamen::command
