#pragma once

#include <QRect>
#include <QWidget>

#include <memory>
#include <vector>

#include "framework/app_context.h"

namespace vorlamen::window {

// What the window system offers the chrome of frameless windows. Rectangles are in the
// window's own physical pixels. Main thread.
class WindowSystem {
  public:
    virtual ~WindowSystem() = default;

    // Whether windows are X11 windows (so the calls below reach a window manager).
    [[nodiscard]] virtual bool is_x11() const = 0;
    // Whether a compositing manager draws the screen, so translucent windows blend.
    [[nodiscard]] virtual bool compositing() const = 0;
    // Whether the compositor blurs what lies behind a region a window names.
    [[nodiscard]] virtual bool supports_blur() const = 0;

    // Keeps `window` out of task bars and pagers (`skip`) or puts it back, shown or not.
    virtual void set_skip_taskbar(QWidget& window, bool skip) = 0;
    // Tells window managers that `margin` pixels on each side are shadow, not window.
    virtual void set_frame_extents(QWidget& window, int margin) = 0;
    // Only these rectangles take pointer input; clicks elsewhere reach the windows beneath.
    virtual void set_input_region(QWidget& window, const std::vector<QRect>& rects) = 0;
    // Asks the compositor to blur behind these rectangles; none clears the request.
    virtual void set_blur_region(QWidget& window, const std::vector<QRect>& rects) = 0;
    // Places `window` directly beneath `above` in the stacking order, activating neither.
    virtual void place_below(QWidget& window, QWidget& above) = 0;
    // Keeps `window` above ordinary windows, or lets it sink among them, shown or not.
    virtual void keep_above(QWidget& window, bool above) = 0;
    // Hands the pointer to the window manager, which moves `window` with it from the left press
    // held now; nothing happens without one that moves windows.
    virtual void start_move(QWidget& window) = 0;
};

// The window system the chrome uses: the `WindowSystemChoice` global when one is installed
// (tests put a double there), else, made once and installed, X11's on the xcb platform and one
// that offers nothing elsewhere (Wayland, offscreen).
[[nodiscard]] std::shared_ptr<WindowSystem> window_system(framework::AppContext& context);

struct WindowSystemChoice {
    std::shared_ptr<WindowSystem> system;
};

// A window system without any of the facilities: no compositing, blur or hints.
class NoWindowSystem final : public WindowSystem {
  public:
    [[nodiscard]] bool is_x11() const override { return false; }
    [[nodiscard]] bool compositing() const override { return false; }
    [[nodiscard]] bool supports_blur() const override { return false; }
    void set_skip_taskbar(QWidget&, bool) override {}
    void set_frame_extents(QWidget&, int) override {}
    void set_input_region(QWidget&, const std::vector<QRect>&) override {}
    void set_blur_region(QWidget&, const std::vector<QRect>&) override {}
    void place_below(QWidget&, QWidget&) override {}
    void keep_above(QWidget&, bool) override {}
    void start_move(QWidget& window) override;
};

}  // namespace vorlamen::window
