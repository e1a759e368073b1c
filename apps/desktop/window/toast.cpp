/*
 * Shows short messages in one small frameless window and takes it away after a delay. The view
 * rebuilds its text widgets when the content or its width changes and paints the pill and check
 * mark itself. Showing a toast picks a display, works out the bounds, then either refills the
 * window on screen or replaces it, and stores the result in a global. The hide timers read that
 * same global, where a generation number tells them whether a later toast has taken over.
 */
#include "window/toast.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QWindow>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "design/icon_pixmap.h"
#include "design/kit/theme_set.h"
#include "design/palette.h"
#include "design/text_style.h"
#include "design/text_styles.h"
#include "design/tracked_text.h"
#include "platform/log.h"
#include "window/x11_window.h"

namespace vorlamen::toast {

namespace {

// The text column starts at 12 + 40 + 12 = 64 px, clear of the circle, and ends 24 px before the
// right edge.
constexpr int circle_px = 40;
constexpr int check_px = 20;
constexpr double padding_left = 12;
constexpr double padding_right = 24;
constexpr double gap = 12;
constexpr double line_gap = 2;

design::TextStyle message_style(const framework::AppGlobals& globals) {
    return {.family = QStringLiteral("Rubik"),
            .size_px = 14,
            .weight = 500,
            .line_height = 18,
            .color = design::kit::kit_color(globals, "foreground")};
}

design::TextStyle detail_style(const framework::AppGlobals& globals) {
    return {.family = QStringLiteral("Rubik"),
            .size_px = 12,
            .weight = 400,
            .line_height = 16,
            .color = design::kit::kit_color(globals, "muted.foreground")};
}

}  // namespace

// The globals are kept by reference and read again at each paint, so they must outlive the view.
// The first texts are made at whatever width the widget has now; the resize to its real width
// makes them anew.
ToastView::ToastView(const framework::AppGlobals& globals, Toast toast, QWidget* parent)
    : QWidget(parent), globals_(globals), toast_(std::move(toast)), texts_(new QVBoxLayout) {
    setAttribute(Qt::WA_TranslucentBackground);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(static_cast<int>(padding_left + circle_px + gap), 0,
                            static_cast<int>(padding_right), 0);
    row->setSpacing(0);
    texts_->setContentsMargins(0, 0, 0, 0);
    texts_->setSpacing(static_cast<int>(line_gap));
    row->addLayout(texts_, 1);
    build_texts();
}

void ToastView::set_toast(Toast toast) {
    toast_ = std::move(toast);
    // New content at an unchanged width causes no resize event, so the texts have to be rebuilt
    // here.
    build_texts();
    update();
}

int ToastView::text_width() const {
    // A 336 px wide toast leaves 336 - 88 = 248 px; anything narrower than 88 px gives 0, not a
    // negative width.
    return std::max(0, width() - static_cast<int>(padding_left + circle_px + gap + padding_right));
}

void ToastView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A change of height alone keeps the widgets, as the wrapping depends only on the width.
    if (text_width() != built_width_) {
        build_texts();
    }
}

void ToastView::build_texts() {
    // Taking an item out of a layout deletes neither the item nor its widget, and the widget is a
    // child of the view, so both are deleted here. For a stretch the widget is null, and deleting
    // null does nothing.
    while (QLayoutItem* item = texts_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    built_width_ = text_width();
    texts_->addStretch(1);
    // Plain text: a tracked text never reads markup. The pill keeps its width: a long message
    // (most error texts) goes on over a second and a third line.
    auto* message =
        new design::TrackedText(toast_.message, message_style(globals_), design::design_tracking,
                                static_cast<double>(built_width_), this);
    // Ignored horizontally, so that a long text cannot force the view wider than the bounds it was
    // given.
    message->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    texts_->addWidget(message);
    if (toast_.detail) {
        auto* detail =
            new design::TrackedText(*toast_.detail, detail_style(globals_), 0, std::nullopt, this);
        detail->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        texts_->addWidget(detail);
    }
    texts_->addStretch(1);
}

void ToastView::paintEvent(QPaintEvent*) {
    const design::palette::Palette& colors = design::palette::palette(globals_);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    // Inset by half a pixel so the 1 px border falls wholly inside the widget. At a height of 64
    // the surface is 63 high and the radius 31.5, which makes both ends half circles.
    const QRectF surface = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = surface.height() / 2;
    painter.setPen(QPen(design::kit::kit_color(globals_, "border"), 1));
    painter.setBrush(colors.card);
    painter.drawRoundedRect(surface, radius, radius);

    const double circle_top = (height() - circle_px) / 2.0;
    const QRectF circle(padding_left, circle_top, circle_px, circle_px);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors.key);
    painter.drawEllipse(circle);
    // Drawn for the screen's pixel ratio to stay sharp. In a 64 px high toast the circle's centre
    // is (32, 32), which puts the check's top left at (22, 22).
    const QPixmap check = design::icon_pixmap("icons/check-bold.svg", QSize(check_px, check_px),
                                              colors.key_foreground, devicePixelRatioF());
    painter.drawPixmap(
        QPointF(circle.center().x() - check_px / 2.0, circle.center().y() - check_px / 2.0), check);
}

}  // namespace vorlamen::toast

namespace vorlamen::window {

namespace {

constexpr float toast_width = 336;
constexpr float toast_height = 64;
// Measured from the bottom of the area to the top of the toast: 112 less the height of 64 leaves
// 48 px below it.
constexpr float toast_lift = 112;

// The pointer is null once the window has been destroyed, so a toast that is already gone is
// skipped.
void close_window(const QPointer<QWidget>& window) {
    if (!window.isNull()) {
        window->close();
    }
}

}  // namespace

bool toast_platform_supported(const QString& platform_name) noexcept {
    return !platform_name.startsWith(QStringLiteral("wayland"));
}

ToastBounds toast_bounds(const QRectF& area) noexcept {
    const auto x = static_cast<float>(area.x());
    const auto y = static_cast<float>(area.y());
    const auto w = static_cast<float>(area.width());
    const auto h = static_cast<float>(area.height());
    // For an area of 1920 x 1040 at the origin, x is 960 - 168 = 792 and y is 1040 - 112 = 928.
    return {x + w * 0.5F - toast_width / 2, y + h - toast_lift, toast_width, toast_height};
}

QScreen* choose_toast_display(const std::optional<QString>& wanted,
                              const std::vector<QScreen*>& connected, QScreen* primary) noexcept {
    if (wanted) {
        for (QScreen* screen : connected) {
            if (screen != nullptr && screen->name() == *wanted) {
                return screen;
            }
        }
    }
    // Also reached when a name was wanted but no connected screen carries it.
    return primary;
}

bool show_toast(QString message, std::optional<QString> detail, const QWidget* window,
                framework::AppContext& context) {
    if (!toast_platform_supported(QGuiApplication::platformName())) {
        return false;
    }
    std::optional<QString> wanted;
    if (window != nullptr) {
        if (const QScreen* screen = window->screen()) {
            wanted = screen->name();
        }
    }
    const QList<QScreen*> screens = QGuiApplication::screens();
    QScreen* display = choose_toast_display(wanted, {screens.begin(), screens.end()},
                                            QGuiApplication::primaryScreen());
    if (display == nullptr) {
        return false;
    }
    const ToastBounds bounds = toast_bounds(QRectF(display->availableGeometry()));

    framework::AppGlobals& globals = context.globals();
    ToastState state;
    if (const ToastState* current = globals.find<ToastState>()) {
        state = *current;
    }
    // Raised for a reused window too, which outdates the timers of earlier toasts. With calls at 0
    // s and 1.5 s, the first timer fires at 2 s, finds a newer generation and does nothing; the
    // second hides the toast at 3.5 s.
    state.generation += 1;
    // Emptied up front, so the state stored on failure names no window.
    QPointer<QWidget> previous = std::exchange(state.window, nullptr);
    toast::Toast content{std::move(message), std::move(detail)};

    auto* reused = qobject_cast<toast::ToastView*>(previous.data());
    // The bounds are compared as well as the display: if the available area has changed, the old
    // window would sit in the wrong place, and a new one is made.
    if (reused != nullptr && state.display == display->name() && state.bounds == bounds) {
        reused->set_toast(std::move(content));
        state.window = previous;
    } else {
        close_window(previous);
        auto* view = new toast::ToastView(globals, std::move(content));
        view->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                             Qt::WindowDoesNotAcceptFocus);
        view->setAttribute(Qt::WA_ShowWithoutActivating);
        view->setAttribute(Qt::WA_TranslucentBackground);
        view->setAttribute(Qt::WA_DeleteOnClose);
        view->setFocusPolicy(Qt::NoFocus);
        view->setWindowTitle(QStringLiteral("Vorlamen"));
        view->setGeometry(QRectF(bounds.x, bounds.y, bounds.width, bounds.height).toRect());
        // Asking for the id creates the native window without showing it; the task-bar state and
        // the window handle below both need it to exist.
        view->winId();
        // Qt's flags map to a utility window that never takes input focus, but give no
        // task-bar state, which the window manager reads when the window is mapped: so it is
        // set on the unmapped window.
        x11_set_skip_taskbar(*view, true);
        if (QWindow* handle = view->windowHandle(); handle != nullptr) {
            handle->setScreen(display);
        }
        // Repeated once the screen is assigned, so that the toast's own bounds are the last
        // position set before it is shown.
        view->setGeometry(QRectF(bounds.x, bounds.y, bounds.width, bounds.height).toRect());
        view->show();
        if (!view->isVisible()) {
            platform::log_failure("could not show the toast",
                                  "the window system refused the window");
            delete view;
            // The previous toast has been closed by now, so the state is stored even on failure,
            // with the raised generation and no window.
            globals.set(std::move(state));
            return false;
        }
        state.window = view;
        state.display = display->name();
        state.bounds = bounds;
    }
    // Copied out because the state is moved away on the next line and the timer needs the number.
    const std::uint64_t generation = state.generation;
    globals.set(std::move(state));

    context.scheduler()
        .after(toast_duration, context.root(),
               [&globals, generation] {
                   // Looked up when the timer fires, not captured, since a later call may have
                   // replaced the state.
                   const ToastState* current = globals.find<ToastState>();
                   if (current == nullptr || current->generation != generation ||
                       current->window.isNull()) {
                       return;
                   }
                   ToastState next = *current;
                   const QPointer<QWidget> window = std::exchange(next.window, nullptr);
                   // The global lets go of the window before it closes, so code that runs during
                   // the close finds no toast listed.
                   globals.set(std::move(next));
                   close_window(window);
               })
        .detach();
    return true;
}

}  // namespace vorlamen::window
