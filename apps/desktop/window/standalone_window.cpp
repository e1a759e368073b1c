#include "window/standalone_window.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

#include "shell/globals/window_globals.h"
#include "window/frameless_window.h"
#include "window/ordered_out.h"

namespace vorlamen::window {
namespace {

// Set on a window whose going brings nothing back; read while it is destroyed, when its QObject
// part (and so its properties) still stands.
constexpr const char* no_return_property = "vorlamenNoReturn";

}  // namespace

void open_standalone_window(QWidget& window, const StandaloneWindowOptions& options,
                            framework::AppContext& context, QWidget* return_to) {
    window.setAttribute(Qt::WA_DeleteOnClose);
    window.setWindowTitle(QString::fromUtf8(options.title));
    window.setMinimumSize(options.minimum);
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
