#include "window/press_listeners.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWindow>

#include "base/globals/globals.h"
#include "window/window_system.h"

namespace vorlamen::window {

namespace {

// Watches one area. Presses a child did not take reach the area itself (Qt passes an ignored
// press on to the parent), so the filter sees exactly the presses on free parts of the area.
class PressListener final : public QObject {
  public:
    PressListener(QWidget& area, framework::AppContext& context, bool drags)
        : QObject(&area), area_(area), context_(context), drags_(drags) {
        area.installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != &area_ || event->type() != QEvent::MouseButtonPress) {
            return false;
        }
        const auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() != Qt::LeftButton) {
            return false;
        }
        set_last_activity(context_, context_.scheduler().now());
        if (drags_) {
            window_system(context_)->start_move(*area_.window());
        }
        return false;
    }

  private:
    QWidget& area_;
    framework::AppContext& context_;
    bool drags_;
};

}  // namespace

void start_window_drag(QWidget& area, framework::AppContext& context) {
    new PressListener(area, context, true);
}

void note_press_activity(QWidget& area, framework::AppContext& context) {
    new PressListener(area, context, false);
}

}  // namespace vorlamen::window
