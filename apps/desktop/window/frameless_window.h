#pragma once

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPainterPath>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <memory>
#include <optional>

#include "framework/app_context.h"
#include "window/geometry/sizing.h"
#include "window/window_system.h"

namespace vorlamen::window {

// How a frameless window shows its rounded outline.
enum class ChromeSurface {
    // Corners painted on a translucent window, with no margin, region or shadow (Wayland and
    // offscreen, where the window system offers none of them).
    Painted,
    // An opaque X11 window cut to the outline by its region; no compositor, so no shadow.
    Region,
    // One translucent X11 window: the content plus a transparent margin on each side holding
    // the shadow; only the outline takes pointer input.
    Composited,
};

// The soft shadow of a composited window, drawn once per size and scale.
struct ShadowState {
    bool drawn = false;  // the cached values describe `raster`
    QSize cached_size;   // content size in pixels at the last drawing
    double cached_scale = 0;
    bool suppressed = false;  // hidden while an animation resizes the window
    QImage raster;
};

// The chrome of one frameless window: its surface, outline, shadow and frame. A child object of
// the window, so it lives and dies with it; found again with `of`. Sizes given to the chrome's
// users are the content's, in logical pixels; the margin lies outside them.
class WindowChrome final : public QObject {
    Q_OBJECT

  public:
    WindowChrome(QWidget& window, ChromeSurface surface, std::shared_ptr<WindowSystem> system,
                 QColor background, QColor border);

    // The chrome of `window`, or null when it is not frameless.
    [[nodiscard]] static WindowChrome* of(const QWidget* window);

    [[nodiscard]] ChromeSurface surface() const noexcept { return surface_; }
    // The transparent margin on each side, in logical pixels (0 unless composited).
    [[nodiscard]] int margin() const noexcept;
    // The margin in physical pixels: ceil(58 × scale) when composited.
    [[nodiscard]] int margin_pixels() const noexcept;
    // Pixels per logical pixel of the window, never below 1.
    [[nodiscard]] double scale() const;
    // The content's rectangle inside the window.
    [[nodiscard]] QRect content_rect() const;
    // The rounded outline around the content, in window coordinates.
    [[nodiscard]] QPainterPath outline_path() const;
    [[nodiscard]] const ShadowState& shadow() const noexcept { return shadow_; }
    // The content size the outline was last applied for, in pixels.
    [[nodiscard]] std::optional<QSize> applied_size() const noexcept { return applied_size_; }
    [[nodiscard]] bool translucent() const noexcept { return translucent_; }
    [[nodiscard]] QColor background() const;
    [[nodiscard]] QColor border() const noexcept { return border_; }

    // Applies the outline for the window's current size: the region, the input region and the
    // blur region, as the surface has them. Nothing when the size did not change since the last
    // time, unless `force`.
    void apply_outline(bool force = false);
    // Hides the shadow while set; clearing it repaints with the shadow.
    void set_shadow_suppressed(bool suppressed);
    // Redraws the shadow (from the cached raster when size and scale are unchanged).
    void draw_shadow();
    // Lets the desktop show through the background, blurred; the caller checked the effect is on.
    void set_translucent(bool translucent);
    // Whether a standard-frame border is drawn: off for the square-cornered, framed windows.
    void set_border(QColor border);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void paint_under_content();
    void refresh_shadow();

    QWidget& window_;
    ChromeSurface surface_;
    std::shared_ptr<WindowSystem> system_;
    QColor background_;
    QColor border_;
    bool translucent_ = false;
    ShadowState shadow_;
    std::optional<QSize> applied_size_;
    QPointer<QWidget> border_overlay_;
};

// Makes `window` frameless, choosing its surface before the first show (Qt picks the visual
// when it makes the native window): composited when the window system runs a compositing
// manager, cut by a region on plain X11, painted elsewhere. A standard-frame window is left
// alone. Returns the chrome, or null for a standard-frame window.
WindowChrome* make_window_frameless(QWidget& window, framework::AppContext& context);

// The hook every window opener runs right after making a window, before it is shown: task-bar
// presence (`set_shows_in_taskbar`), placement on the pointer's monitor for a content height of
// 540, the outline, the frame extents and the shadow.
void decorate_new_window(QWidget& window, framework::AppContext& context, bool shows_in_taskbar);

// With `shows_in_taskbar`, `window` is an ordinary window in the task bar; without, it floats:
// out of task bars and pagers and above ordinary windows, each time it is shown. A standard-frame
// window always shows in the task bar. The window's Qt flags do not change, so a shown window
// keeps its native window, its place and the focus.
void set_shows_in_taskbar(QWidget& window, framework::AppContext& context, bool shows_in_taskbar);

// Brings the shadow of `window` up to date; nothing for a window without one.
void draw_window_shadow(QWidget& window);

// Applies the outline of `window` for its current size (region, input region, blur).
void apply_window_outline(QWidget& window);

// Sets the content size of `window` to `width` × `height` logical pixels (each clamped to
// 1 … 16,777,215; NaN gives 1), keeping its horizontal centre and top edge, without activating
// it. A standard-frame window gets that client size, its frame kept outside. Applies the outline
// and repaints. False when the window is gone or refuses the size.
bool set_window_size(QWidget* window, double width, double height);
// The same, keeping the horizontal centre and top edge of `from` (client geometry) rather than
// the window's own: an animation places every frame from where it began, so that rounding each
// frame's left edge never piles up.
bool set_window_size_from(QWidget* window, const QRect& from, double width, double height);

// `set_window_size` after the current layout pass: a foreground task owned by the window.
void resize_window_to(QWidget& window, framework::AppContext& context, double width, double height);

// Moves `window` to the monitor under the pointer, centred as if its content were
// `content_height` logical pixels tall (or taller when it is), its shadow margin counted. Stays
// put when no monitor is under the pointer or its work area is empty.
void place_on_cursor_monitor(QWidget& window, double content_height);

// The rounded outline of the window holding `widget`, in `widget`'s coordinates and cut to its
// rectangle: what a widget at the window's edge fills, so that it leaves the corners clear. The
// whole rectangle when the window has no chrome.
[[nodiscard]] QPainterPath window_outline_in(const QWidget& widget);

// The content size of `window` in logical pixels: its size without the shadow margin.
[[nodiscard]] QSize content_size(const QWidget& window);

}  // namespace vorlamen::window
