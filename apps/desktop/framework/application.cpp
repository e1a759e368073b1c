#include "framework/application.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

#include "framework/key_dispatcher.h"
#include "framework/picture_bound.h"

namespace vorlamen::framework {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    setQuitOnLastWindowClosed(false);
    set_picture_allocation_limit();
}

Application::~Application() = default;

Application* Application::instance() noexcept {
    return static_cast<Application*>(QCoreApplication::instance());
}

bool Application::notify(QObject* receiver, QEvent* event) {
    // Qt's window object (a QWindow) is notified first and then the widget, once; parents see
    // the press inside that second call.
    if (dispatcher_ != nullptr && receiver->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(receiver);
        if (event->type() == QEvent::KeyPress) {
            const QPointer<QWidget> alive(widget);
            if (dispatcher_->key_press(widget, *static_cast<QKeyEvent*>(event))) {
                return true;
            }
            if (alive.isNull()) {
                return true;  // an observer or handler deleted the receiver: nobody is left
            }
        } else if (event->type() == QEvent::MouseButtonPress) {
            dispatcher_->mouse_press(widget, *static_cast<QMouseEvent*>(event));
        }
    }
    return QApplication::notify(receiver, event);
}

}  // namespace vorlamen::framework
