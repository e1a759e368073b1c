// The GLib headers come before any Qt header: Qt's `signals` keyword would rename a GLib field.
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <librsvg/rsvg.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>
#include <sys/mman.h>
#include <unistd.h>

#include <QByteArray>
#include <QImage>
#include <QRect>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <mutex>
#include <string>

#include "design/app_assets.h"
#include "onboarding/view/envelope_label_image.h"

namespace vorlamen::onboarding {
namespace {

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct SurfaceDestroy {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct CairoDestroy {
    void operator()(cairo_t* cairo) const { cairo_destroy(cairo); }
};
struct FcConfigDestroyer {
    void operator()(FcConfig* config) const { FcConfigDestroy(config); }
};

// Writes the whole of `bytes` to `fd`; false on any short or failed write.
bool write_all(int fd, const QByteArray& bytes) {
    const char* data = bytes.constData();
    auto left = static_cast<std::size_t>(bytes.size());
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

// A Pango font map that knows Rubik Bold alone. The font lives in an anonymous memory file that
// stays open for the whole run, since FreeType opens it again by its /proc path when a glyph is
// first needed. Null when any part cannot be made.
PangoFontMap* make_label_font_map() {
    const QByteArray font = design::builtin_resource("fonts/Rubik-Bold.ttf");
    if (font.isEmpty())
        return nullptr;
    const int fd = ::memfd_create("vorlamen-rubik-bold", MFD_CLOEXEC);
    if (fd < 0)
        return nullptr;
    if (!write_all(fd, font)) {
        ::close(fd);
        return nullptr;
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    std::unique_ptr<FcConfig, FcConfigDestroyer> config(FcConfigCreate());
    if (!config ||
        !FcConfigAppFontAddFile(config.get(), reinterpret_cast<const FcChar8*>(path.c_str()))) {
        ::close(fd);
        return nullptr;
    }
    PangoFontMap* map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    if (map == nullptr || !PANGO_IS_FC_FONT_MAP(map)) {
        if (map != nullptr)
            g_object_unref(map);
        ::close(fd);
        return nullptr;
    }
    // The map takes its own reference to the configuration.
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map), config.get());
    return map;
}

// The process's label font map, made once; null when it could not be made.
PangoFontMap* label_font_map() {
    static PangoFontMap* const map = make_label_font_map();
    return map;
}

// Font maps are not safe to share between threads at once; one render at a time.
std::mutex render_mutex;

// Makes `map` the calling thread's default font map for its lifetime, then puts the previous
// one back (librsvg lays text out with the thread's default map).
class DefaultFontMapSwap {
  public:
    explicit DefaultFontMapSwap(PangoFontMap* map)
        : previous_(static_cast<PangoFontMap*>(g_object_ref(pango_cairo_font_map_get_default()))) {
        // Setting a default drops the thread's reference to the old one; ours keeps it alive.
        pango_cairo_font_map_set_default(PANGO_CAIRO_FONT_MAP(map));
    }
    ~DefaultFontMapSwap() {
        pango_cairo_font_map_set_default(PANGO_CAIRO_FONT_MAP(previous_));
        g_object_unref(previous_);
    }
    DefaultFontMapSwap(const DefaultFontMapSwap&) = delete;
    DefaultFontMapSwap& operator=(const DefaultFontMapSwap&) = delete;

  private:
    PangoFontMap* previous_;
};

}  // namespace

QImage rasterise_envelope_label(std::string_view svg) {
    PangoFontMap* map = label_font_map();
    if (map == nullptr)
        return {};

    // Cairo's ARGB32 is premultiplied 32-bit native-endian, the layout of Qt's premultiplied
    // ARGB, so cairo draws straight into the image.
    QImage image(envelope_label_width, envelope_label_height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull() ||
        image.bytesPerLine() != cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, image.width())) {
        return {};
    }
    image.fill(Qt::transparent);
    std::unique_ptr<cairo_surface_t, SurfaceDestroy> surface(cairo_image_surface_create_for_data(
        image.bits(), CAIRO_FORMAT_ARGB32, image.width(), image.height(),
        static_cast<int>(image.bytesPerLine())));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return {};

    {
        const std::lock_guard lock(render_mutex);
        GError* error = nullptr;
        std::unique_ptr<RsvgHandle, GObjectUnref> handle(rsvg_handle_new_from_data(
            reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error));
        if (!handle) {
            g_clear_error(&error);
            return {};
        }
        rsvg_handle_set_dpi(handle.get(), 96.0);

        std::unique_ptr<cairo_t, CairoDestroy> cairo(cairo_create(surface.get()));
        if (cairo_status(cairo.get()) != CAIRO_STATUS_SUCCESS)
            return {};
        cairo_scale(cairo.get(), envelope_label_scale, envelope_label_scale);
        const RsvgRectangle viewport{0.0, 0.0, envelope_label_width / double{envelope_label_scale},
                                     envelope_label_height / double{envelope_label_scale}};

        const DefaultFontMapSwap swap(map);
        const gboolean drawn =
            rsvg_handle_render_document(handle.get(), cairo.get(), &viewport, &error);
        if (!drawn) {
            g_clear_error(&error);
            return {};
        }
    }

    cairo_surface_flush(surface.get());
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return {};
    surface.reset();
    return image;
}

FittedLabel fit_envelope_label(const QImage& label, QSize box) {
    if (label.isNull() || box.isEmpty())
        return {};
    const QImage scaled = label.scaled(box, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                              .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int left = scaled.width();
    int right = -1;
    int top = scaled.height();
    int bottom = -1;
    for (int y = 0; y < scaled.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(scaled.constScanLine(y));
        int first = 0;
        while (first < scaled.width() && qAlpha(row[first]) == 0)
            ++first;
        if (first == scaled.width())
            continue;
        int last = scaled.width() - 1;
        while (qAlpha(row[last]) == 0)
            --last;
        left = std::min(left, first);
        right = std::max(right, last);
        top = std::min(top, y);
        bottom = y;
    }
    if (right < 0)
        return {};
    const QRect painted(QPoint(left, top), QPoint(right, bottom));
    return {scaled.copy(painted), painted.topLeft()};
}

}  // namespace vorlamen::onboarding
