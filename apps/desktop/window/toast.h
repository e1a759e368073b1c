#pragma once

#include <QPointer>
#include <QRectF>
#include <QScreen>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "framework/app_context.h"
#include "framework/app_globals.h"

namespace vorlamen::toast {

// The content of the toast window: the message and an optional smaller second line, both plain
// text, already translated.
struct Toast {
    QString message;
    std::optional<QString> detail;
};

// The pill the toast window shows: a check mark in a circle, the message and the detail.
class ToastView final : public QWidget {
    Q_OBJECT

  public:
    ToastView(const framework::AppGlobals& globals, Toast toast, QWidget* parent = nullptr);

    [[nodiscard]] const Toast& toast() const noexcept { return toast_; }
    // Replaces the texts and redraws.
    void set_toast(Toast toast);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    // The width of the texts' column.
    [[nodiscard]] int text_width() const;
    // Makes the text widgets of `toast_`, the message wrapped at the column's width.
    void build_texts();

    const framework::AppGlobals& globals_;
    Toast toast_;
    // The message over the detail, centred in the height.
    QVBoxLayout* texts_;
    // The column's width the texts were made for.
    int built_width_ = -1;
};

}  // namespace vorlamen::toast

namespace vorlamen::window {

// Where a toast window was placed, in logical pixels.
struct ToastBounds {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    friend bool operator==(const ToastBounds&, const ToastBounds&) = default;
};

// The toast window on screen, global for the run. `display` and `bounds` describe `window`
// while it is set and keep their last values once it is not. Each `show_toast` raises
// `generation`; a hide timer acts only while its generation is current.
struct ToastState {
    QPointer<QWidget> window;
    QString display;
    ToastBounds bounds;
    std::uint64_t generation = 0;
};

// How long a toast stays after the last `show_toast`.
inline constexpr std::chrono::seconds toast_duration{2};

// Whether toasts can be placed on the Qt platform named `platform_name`: not on Wayland ("wayland",
// "wayland-egl" …); xcb (XWayland included) and offscreen can.
[[nodiscard]] bool toast_platform_supported(const QString& platform_name) noexcept;

// The 336 x 64 place of a toast on a display's visible area: centred, its bottom edge 48 px above
// the area's bottom.
[[nodiscard]] ToastBounds toast_bounds(const QRectF& visible_area) noexcept;

// The display a toast goes to: the connected display named `wanted` (the screen of the caller's
// window), else the primary one; null with no primary display.
[[nodiscard]] QScreen* choose_toast_display(const std::optional<QString>& wanted,
                                            const std::vector<QScreen*>& connected,
                                            QScreen* primary) noexcept;

// Shows `message` (and `detail`) in the toast window on the display of `window` (the primary
// display without one), replacing the toast on screen, and hides it `toast_duration` after the
// last call. False, with nothing shown, on Wayland (windows cannot be placed there), without a
// display, or when the window cannot be made (logged as "vorlamen: could not show the toast:
// <why>"). Main thread.
bool show_toast(QString message, std::optional<QString> detail, const QWidget* window,
                framework::AppContext& context);

}  // namespace vorlamen::window
