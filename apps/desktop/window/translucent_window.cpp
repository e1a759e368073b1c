/*
 * Switches a window's chrome to translucent only where the window system can show it properly.
 */
#include "window/translucent_window.h"

#include "base/globals/standard_frame.h"
#include "window/frameless_window.h"
#include "window/window_system.h"

namespace vorlamen::window {

bool transparency_off(framework::AppContext& context) {
    const std::shared_ptr<WindowSystem> system = window_system(context);
    // Both are needed: compositing without blur still counts as off.
    return !(system->compositing() && system->supports_blur());
}

void register_translucent_window(QWidget& window, framework::AppContext& context) {
    if (transparency_off(context)) {
        return;
    }
    // A window without chrome is left as it is.
    if (WindowChrome* chrome = WindowChrome::of(&window)) {
        chrome->set_translucent(true);
    }
}

bool window_state_flag(const QWidget& window) {
    return is_standard_frame_window(&window);
}

}  // namespace vorlamen::window
