/*
 * Resolves the context's shared window system from a global, filling that global on first use, and
 * gives the fallback implementation its one working facility, moving a window.
 */
#include "window/window_system.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include "window/x11_window.h"

namespace vorlamen::window {

std::shared_ptr<WindowSystem> window_system(framework::AppContext& context) {
    framework::AppGlobals& globals = context.globals();
    if (const auto* choice = globals.find<WindowSystemChoice>();
        choice != nullptr && choice->system != nullptr) {
        return choice->system;
    }
    std::shared_ptr<WindowSystem> system;
    if (QGuiApplication::platformName() == QStringLiteral("xcb")) {
        system = make_x11_window_system();
    } else {
        system = std::make_shared<NoWindowSystem>();
    }
    // Later calls find this entry and share the instance. A choice installed with a null system
    // counts as none and is replaced here.
    globals.set(WindowSystemChoice{system});
    return system;
}

void NoWindowSystem::start_move(QWidget& window) {
    // Wayland compositors move windows on request too.
    if (QWindow* handle = window.windowHandle()) {
        (void)handle->startSystemMove();
    }
}

}  // namespace vorlamen::window
