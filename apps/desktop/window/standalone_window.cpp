#include "window/standalone_window.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

#include <algorithm>

#include "base/globals/standard_frame.h"
#include "base/globals/window_globals.h"
#include "window/frameless_window.h"
#include "window/ordered_out.h"

namespace vorlamen::window {
namespace {

// Set on a window whose going brings nothing back; read while it is destroyed, when its QObject
// part (and so its properties) still stands.
constexpr const char* no_return_property = "vorlamenNoReturn";

// Keeps a window that follows its content's height on its screen: the content may grow past
// the bottom of the screen, out of reach, after the window was placed.
class KeepInsideScreen final : public QObject {
  public:
    explicit KeepInsideScreen(QWidget& window) : QObject(&window), window_(window) {
        window.installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Resize) {
            return false;
        }
        const QScreen* screen = window_.screen();
        if (screen == nullptr) {
            return false;
        }
        const QRect frame = window_.frameGeometry();
        const QPoint inside = position_inside(frame, screen->availableGeometry());
        if (inside != frame.topLeft()) {
            window_.move(window_.pos() + (inside - frame.topLeft()));
        }
        return false;
    }

  private:
    QWidget& window_;
};

}  // namespace

QPoint position_inside(const QRect& frame, const QRect& area) {
    const int x = std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width()));
    const int y = std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - frame.height()));
    return {x, y};
}

void open_standalone_window(QWidget& window, const StandaloneWindowOptions& options,
                            framework::AppContext& context, QWidget* return_to) {
    window.setAttribute(Qt::WA_DeleteOnClose);
    window.setWindowTitle(QString::fromUtf8(options.title));
    window.setMinimumSize(options.minimum);
    // Standalone windows keep the system's frame, under which their title strip lies.
    register_standard_frame_window(&window);
    decorate_new_window(window, context, true);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        window.setGeometry(
            QRect(area.center() - QPoint(options.size.width() / 2, options.size.height() / 2),
                  options.size));
    } else {
        window.resize(options.size);
    }
    place_on_cursor_monitor(window, options.size.height());
    new KeepInsideScreen(window);
    shell::add_standalone_window(context, &window);
    QPointer<QWidget> back(return_to);
    QObject::connect(&window, &QObject::destroyed, context.root(), [&context, back](QObject* gone) {
        shell::update_standalone(context);
        if (gone->property(no_return_property).toBool()) {
            return;
        }
        if (QWidget* again = back.data()) {
            restore_ordered_out(*again, context);
            again->show();
            again->raise();
            again->activateWindow();
        }
    });
    window.show();
    window.raise();
    window.activateWindow();
}

void drop_return_window(QWidget& window) {
    window.setProperty(no_return_property, true);
}

}  // namespace vorlamen::window
