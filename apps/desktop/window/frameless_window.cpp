#include "window/frameless_window.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QPolygonF>
#include <QRegion>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

#include "base/globals/standard_frame.h"
#include "design/kit/theme_set.h"
#include "design/layout_roles.h"
#include "design/palette.h"
#include "window/geometry/outline.h"
#include "window/geometry/saturate.h"
#include "window/geometry/shadow.h"

namespace vorlamen::window {

namespace {

// The opacity of the background when the desktop shows through it, blurred.
constexpr int translucent_alpha = 0xCC;

// The 1 px frame drawn over the content, following the outline; takes no input.
class FrameBorderOverlay final : public QWidget {
  public:
    FrameBorderOverlay(WindowChrome& chrome, QWidget& window) : QWidget(&window), chrome_(chrome) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setObjectName(QStringLiteral("frame-border"));
        design::mark_overlay(*this);
    }

  protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        if (!chrome_.border().isValid() || chrome_.border().alpha() == 0) {
            return;
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path = chrome_.outline_path();
        path.translate(-chrome_.content_rect().topLeft());
        // Half a pixel inside, so the whole 1 px line lies within the outline.
        const QRectF box = path.boundingRect();
        if (box.width() > 1 && box.height() > 1) {
            QTransform inset;
            inset.translate(box.center().x(), box.center().y());
            inset.scale((box.width() - 1) / box.width(), (box.height() - 1) / box.height());
            inset.translate(-box.center().x(), -box.center().y());
            path = inset.map(path);
        }
        painter.setPen(QPen(chrome_.border(), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    }

  private:
    WindowChrome& chrome_;
};

QImage shadow_image(const ShadowRaster& raster, double scale) {
    QImage image(raster.width, raster.height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        return {};
    }
    for (int row = 0; row < raster.height; ++row) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(row));
        for (int column = 0; column < raster.width; ++column) {
            // Black with premultiplied alpha: only the alpha byte is set.
            line[column] = static_cast<QRgb>(raster.at(column, row)) << 24U;
        }
    }
    image.setDevicePixelRatio(scale);
    return image;
}

PixelRect pixel_rect(const QRect& r) {
    return {r.x(), r.y(), r.width(), r.height()};
}

// Keeps a floating window out of task bars and above ordinary windows. A window manager forgets
// a window's state when it is hidden, so the state is set again before each show maps it.
class FloatingKeeper final : public QObject {
    Q_OBJECT

  public:
    FloatingKeeper(QWidget& window, std::shared_ptr<WindowSystem> system)
        : QObject(&window), window_(window), system_(std::move(system)) {
        window.installEventFilter(this);
    }

    void set_floating(bool floating) {
        if (floating == floating_) {
            return;
        }
        floating_ = floating;
        apply();
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Qt sends the show event before it maps the window.
        if (watched == &window_ && event->type() == QEvent::Show && floating_) {
            apply();
        }
        return false;
    }

  private:
    void apply() {
        system_->set_skip_taskbar(window_, floating_);
        system_->keep_above(window_, floating_);
    }

    QWidget& window_;
    std::shared_ptr<WindowSystem> system_;
    bool floating_ = false;
};

}  // namespace

WindowChrome::WindowChrome(QWidget& window, ChromeSurface surface,
                           std::shared_ptr<WindowSystem> system, QColor background, QColor border)
    : QObject(&window),
      window_(window),
      surface_(surface),
      system_(std::move(system)),
      background_(background),
      border_(border) {
    setObjectName(QStringLiteral("window-chrome"));
    window_.installEventFilter(this);
    border_overlay_ = new FrameBorderOverlay(*this, window_);
    border_overlay_->setGeometry(content_rect());
}

WindowChrome* WindowChrome::of(const QWidget* window) {
    if (window == nullptr) {
        return nullptr;
    }
    return window->findChild<WindowChrome*>(QStringLiteral("window-chrome"),
                                            Qt::FindDirectChildrenOnly);
}

double WindowChrome::scale() const {
    return window_scale(window_.devicePixelRatioF());
}

int WindowChrome::margin_pixels() const noexcept {
    return surface_ == ChromeSurface::Composited ? shadow_margin(scale()) : 0;
}

int WindowChrome::margin() const noexcept {
    const int pixels = margin_pixels();
    return pixels == 0 ? 0 : saturating_ceil(pixels / scale());
}

QRect WindowChrome::content_rect() const {
    const int m = margin();
    return QRect(0, 0, window_.width(), window_.height()).adjusted(m, m, -m, -m);
}

QPainterPath WindowChrome::outline_path() const {
    const QRect content = content_rect();
    const double s = scale();
    const auto points = window_outline_for(saturating_round(content.width() * s),
                                           saturating_round(content.height() * s), s);
    QPolygonF polygon;
    polygon.reserve(static_cast<qsizetype>(points.size()));
    for (const OutlinePoint& p : points) {
        polygon << QPointF(content.x() + p.x / s, content.y() + p.y / s);
    }
    QPainterPath path;
    path.addPolygon(polygon);
    path.closeSubpath();
    return path;
}

QColor WindowChrome::background() const {
    QColor colour = background_;
    if (translucent_) {
        colour.setAlpha(translucent_alpha);
    }
    return colour;
}

void WindowChrome::apply_outline(bool force) {
    const QRect content = content_rect();
    const double s = scale();
    const QSize pixels(saturating_round(content.width() * s),
                       saturating_round(content.height() * s));
    if (!force && applied_size_ == pixels) {
        return;
    }
    applied_size_ = pixels;
    if (border_overlay_ != nullptr) {
        border_overlay_->setGeometry(content);
    }
    switch (surface_) {
        case ChromeSurface::Painted:
            break;
        case ChromeSurface::Region:
            window_.setMask(QRegion(outline_path().toFillPolygon().toPolygon(), Qt::WindingFill));
            break;
        case ChromeSurface::Composited: {
            QPolygonF polygon;
            const int m = margin_pixels();
            for (const OutlinePoint& p : window_outline_for(pixels.width(), pixels.height(), s)) {
                polygon << QPointF(p.x + m, p.y + m);
            }
            const QRegion region(polygon.toPolygon(), Qt::WindingFill);
            const std::vector<QRect> rects(region.begin(), region.end());
            system_->set_input_region(window_, rects);
            system_->set_blur_region(window_, translucent_ ? rects : std::vector<QRect>{});
            break;
        }
    }
}

void WindowChrome::set_shadow_suppressed(bool suppressed) {
    if (shadow_.suppressed == suppressed) {
        return;
    }
    shadow_.suppressed = suppressed;
    window_.update();
}

void WindowChrome::draw_shadow() {
    if (surface_ != ChromeSurface::Composited) {
        return;
    }
    refresh_shadow();
    window_.update();
}

void WindowChrome::set_translucent(bool translucent) {
    translucent_ = translucent && surface_ == ChromeSurface::Composited;
    apply_outline(true);
    window_.update();
}

void WindowChrome::set_border(QColor border) {
    border_ = border;
    if (border_overlay_ != nullptr) {
        border_overlay_->update();
    }
}

void WindowChrome::refresh_shadow() {
    const QRect content = content_rect();
    const double s = scale();
    const QSize pixels(saturating_round(content.width() * s),
                       saturating_round(content.height() * s));
    if (shadow_.drawn && shadow_.cached_size == pixels && shadow_.cached_scale == s) {
        return;
    }
    const ShadowRaster raster = render_shadow(pixels.width(), pixels.height(), s);
    shadow_.raster = raster.empty() ? QImage() : shadow_image(raster, s);
    shadow_.drawn = true;
    shadow_.cached_size = pixels;
    shadow_.cached_scale = s;
}

void WindowChrome::paint_under_content() {
    QPainter painter(&window_);
    painter.setRenderHint(QPainter::Antialiasing);
    if (surface_ == ChromeSurface::Composited && !shadow_.suppressed) {
        refresh_shadow();
        if (!shadow_.raster.isNull()) {
            const double s = scale();
            const QRect content = content_rect();
            const double origin = -margin_pixels() / s;
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.drawImage(QPointF(content.x() + origin, content.y() + origin), shadow_.raster);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
    }
    if (surface_ == ChromeSurface::Composited && translucent_) {
        // The background replaces the shadow's transparent inside, keeping its own alpha.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
    }
    painter.fillPath(outline_path(), background());
}

bool WindowChrome::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &window_) {
        return false;
    }
    switch (event->type()) {
        case QEvent::Paint:
            paint_under_content();
            break;
        case QEvent::Resize:
            apply_outline();
            break;
        case QEvent::ScreenChangeInternal:
            apply_outline(true);
            window_.update();
            break;
        case QEvent::ChildAdded:
            if (border_overlay_ != nullptr) {
                border_overlay_->raise();
            }
            break;
        default:
            break;
    }
    return false;
}

WindowChrome* make_window_frameless(QWidget& window, framework::AppContext& context) {
    if (is_standard_frame_window(&window)) {
        return nullptr;
    }
    if (WindowChrome* existing = WindowChrome::of(&window)) {
        return existing;
    }
    std::shared_ptr<WindowSystem> system = window_system(context);
    ChromeSurface surface = ChromeSurface::Painted;
    if (system->is_x11()) {
        surface = system->compositing() ? ChromeSurface::Composited : ChromeSurface::Region;
    }
    window.setWindowFlag(Qt::FramelessWindowHint, true);
    window.setAttribute(Qt::WA_TranslucentBackground, surface != ChromeSurface::Region);
    window.setAttribute(Qt::WA_NoSystemBackground, surface != ChromeSurface::Region);
    window.setAutoFillBackground(false);
    const framework::AppGlobals& globals = context.globals();
    QColor background = design::kit::kit_color(globals, "background");
    if (!background.isValid()) {
        background = QColor(0x19, 0x19, 0x19);
    }
    background.setAlpha(255);
    auto* chrome = new WindowChrome(window, surface, std::move(system), background,
                                    design::palette::palette(globals).frame_border);
    const int m = chrome->margin();
    window.setContentsMargins(m, m, m, m);
    return chrome;
}

void decorate_new_window(QWidget& window, framework::AppContext& context, bool shows_in_taskbar) {
    note_app_window(&window);
    Qt::WindowFlags flags = Qt::Window;
    if (!is_standard_frame_window(&window)) {
        flags |= Qt::FramelessWindowHint;
    }
    // A change of flags would hide the window and make a new native window.
    if (window.windowFlags() != flags) {
        window.setWindowFlags(flags);
    }
    window.winId();
    set_shows_in_taskbar(window, context, shows_in_taskbar);
    place_on_cursor_monitor(window, placement_content_height);
    if (WindowChrome* chrome = WindowChrome::of(&window)) {
        chrome->apply_outline(true);
        if (chrome->surface() == ChromeSurface::Composited) {
            window_system(context)->set_frame_extents(window, chrome->margin_pixels());
        }
        chrome->draw_shadow();
    }
}

void set_shows_in_taskbar(QWidget& window, framework::AppContext& context, bool shows_in_taskbar) {
    const bool floats = !shows_in_taskbar && !is_standard_frame_window(&window);
    auto* keeper = window.findChild<FloatingKeeper*>(QString(), Qt::FindDirectChildrenOnly);
    if (keeper == nullptr) {
        if (!floats) {
            return;
        }
        keeper = new FloatingKeeper(window, window_system(context));
    }
    keeper->set_floating(floats);
}

void draw_window_shadow(QWidget& window) {
    if (WindowChrome* chrome = WindowChrome::of(&window)) {
        chrome->draw_shadow();
    }
}

void apply_window_outline(QWidget& window) {
    if (WindowChrome* chrome = WindowChrome::of(&window)) {
        chrome->apply_outline(true);
    }
}

QPainterPath window_outline_in(const QWidget& widget) {
    QPainterPath box;
    box.addRect(QRectF(widget.rect()));
    const QWidget* window = widget.window();
    const WindowChrome* chrome = WindowChrome::of(window);
    if (chrome == nullptr || window == &widget) {
        return box;
    }
    QPainterPath outline = chrome->outline_path();
    outline.translate(-QPointF(widget.mapTo(window, QPoint(0, 0))));
    return outline.intersected(box);
}

QSize content_size(const QWidget& window) {
    const WindowChrome* chrome = WindowChrome::of(&window);
    const int m = chrome != nullptr ? chrome->margin() : 0;
    return {std::max(window.width() - 2 * m, 0), std::max(window.height() - 2 * m, 0)};
}

bool set_window_size(QWidget* window, double width, double height) {
    if (window == nullptr) {
        return false;
    }
    return set_window_size_from(window, window->geometry(), width, height);
}

bool set_window_size_from(QWidget* window, const QRect& from, double width, double height) {
    if (window == nullptr) {
        return false;
    }
    WindowChrome* chrome = WindowChrome::of(window);
    const int m = chrome != nullptr ? chrome->margin() : 0;
    // Logical pixels at the Qt edge; Qt scales them to the device.
    const std::int64_t w = std::int64_t{extent_pixels(width, 1)} + 2 * std::int64_t{m};
    const std::int64_t h = std::int64_t{extent_pixels(height, 1)} + 2 * std::int64_t{m};
    const int new_w = static_cast<int>(std::min<std::int64_t>(w, max_window_extent));
    const int new_h = static_cast<int>(std::min<std::int64_t>(h, max_window_extent));
    // For a top-level window, geometry() is the client area; a standard frame stays outside it
    // and so keeps its centre with it.
    const PixelRect next = resized_keeping_top_centre(pixel_rect(from), new_w, new_h);
    window->setGeometry(next.x, next.y, next.width, next.height);
    if (window->size() != QSize(new_w, new_h)) {
        return false;
    }
    if (chrome != nullptr) {
        chrome->apply_outline();
    }
    window->update();
    return true;
}

void resize_window_to(QWidget& window, framework::AppContext& context, double width,
                      double height) {
    QPointer<QWidget> target(&window);
    context.scheduler()
        .after(std::chrono::nanoseconds(0), &window,
               [target, width, height] { set_window_size(target.data(), width, height); })
        .detach();
}

void place_on_cursor_monitor(QWidget& window, double content_height) {
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (screen == nullptr) {
        return;
    }
    const QRect work = screen->availableGeometry();
    if (work.width() <= 0 || work.height() <= 0) {
        return;
    }
    if (QWindow* handle = window.windowHandle(); handle != nullptr && handle->screen() != screen) {
        handle->setScreen(screen);
    }
    const WindowChrome* chrome = WindowChrome::of(&window);
    const double inset = chrome != nullptr ? chrome->margin() : 0;
    const auto place = place_on_work_area(pixel_rect(work), pixel_rect(window.geometry()),
                                          content_height, inset, inset, 1);
    if (place) {
        window.move(place->x, place->y);
    }
}

}  // namespace vorlamen::window

#include "frameless_window.moc"
