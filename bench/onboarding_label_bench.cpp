// The onboarding's envelope label on the offscreen platform, each timed in turns beside its
// reference ("ratio" = ours / reference):
// - EnvelopeLabelBuild: rasterising the label (font map swapped in and out, the raster copied
//   into an image) beside BareRsvgRender, the same bytes drawn by librsvg into the same surface
//   with a Rubik-only font map already the thread's default. At most 1.3x.
// - CachedLabelPaint: drawing the cached label (`fit_envelope_label`: scaled to the box and cut to
//   its painted pixels once) into the recovery step's art box, as every later paint of that page
//   does, beside EnvelopeLabelBuild. At most 0.05x.
// - CachedLabelPageRender: the recovery step page of a shown view whose label is built already,
//   drawn again from the view's state (`refresh`, then the repaint it asks for), beside
//   EnvelopeLabelBuild. At most 0.05x.
// - CachedLabelPagePaint: the same page painted whole into an image, as an expose of the window
//   does, beside EnvelopeLabelBuild. No target: it shows what a full paint costs next to the
//   label it no longer rasterises.
//
// Each runs a fixed number of iterations: only the quick side is timed, so a count chosen to fill
// the library's minimum time would run the slow reference tens of thousands of times.
//
// The GLib headers come before any Qt header: Qt's `signals` keyword would rename a GLib field.
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <librsvg/rsvg.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>
#include <sys/mman.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>

#include <memory>
#include <string>
#include <string_view>

#include "app/first_window.h"
#include "bench_check.h"
#include "bench_offscreen.h"
#include "bench_vault.h"
#include "design/app_assets.h"
#include "onboarding/onboarding.h"
#include "onboarding/view/envelope_label_image.h"
#include "onboarding/view/onboarding_view.h"

namespace {

using namespace vorlamen;

framework::AppContext* context = nullptr;

constexpr std::string_view label_svg =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"568\" height=\"298\">\n"
    "  <g transform=\"translate(273.7 185.3) rotate(-11)\">\n"
    "    <text x=\"100\" y=\"17.3\" text-anchor=\"middle\" font-family=\"Rubik\" "
    "font-weight=\"700\" font-size=\"18\" letter-spacing=\"1.44\" fill=\"#191919\">IF I "
    "FORGET</text>\n"
    "  </g>\n"
    "</svg>\n";

// A Rubik-Bold-only font map made as the rasteriser makes its own, for the bare reference.
PangoFontMap* reference_font_map() {
    static PangoFontMap* const map = []() -> PangoFontMap* {
        const QByteArray font = design::builtin_resource("fonts/Rubik-Bold.ttf");
        const int fd = ::memfd_create("bench-rubik-bold", MFD_CLOEXEC);
        if (font.isEmpty() || fd < 0 ||
            ::write(fd, font.constData(), static_cast<std::size_t>(font.size())) != font.size()) {
            bench::fail("reference font", "the built-in Rubik Bold could not be staged");
        }
        const std::string path = "/proc/self/fd/" + std::to_string(fd);
        FcConfig* config = FcConfigCreate();
        if (!FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(path.c_str()))) {
            bench::fail("reference font", "fontconfig refused the font");
        }
        PangoFontMap* made = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
        pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(made), config);
        FcConfigDestroy(config);
        return made;
    }();
    return map;
}

bool bare_render() {
    cairo_surface_t* surface = cairo_image_surface_create(
        CAIRO_FORMAT_ARGB32, onboarding::envelope_label_width, onboarding::envelope_label_height);
    RsvgHandle* handle = rsvg_handle_new_from_data(
        reinterpret_cast<const guint8*>(label_svg.data()), label_svg.size(), nullptr);
    cairo_t* cairo = cairo_create(surface);
    cairo_scale(cairo, onboarding::envelope_label_scale, onboarding::envelope_label_scale);
    const RsvgRectangle viewport{0, 0, 568, 298};
    const bool drawn =
        handle != nullptr && rsvg_handle_render_document(handle, cairo, &viewport, nullptr);
    cairo_destroy(cairo);
    if (handle != nullptr)
        g_object_unref(handle);
    cairo_surface_flush(surface);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    cairo_surface_destroy(surface);
    return drawn;
}

QImage build_label() {
    QImage image = onboarding::rasterise_envelope_label(label_svg);
    if (image.isNull())
        bench::fail("rasterise_envelope_label", "null image");
    return image;
}

void EnvelopeLabelBuild(benchmark::State& state) {
    build_label();  // the label's font map, made once per run
    // The reference runs with its map as the thread's default; ours swaps its own in and out.
    PangoFontMap* previous =
        static_cast<PangoFontMap*>(g_object_ref(pango_cairo_font_map_get_default()));
    bench::PairedTiming timing;
    for (auto _ : state) {
        pango_cairo_font_map_set_default(PANGO_CAIRO_FONT_MAP(previous));
        timing.measured([] { benchmark::DoNotOptimize(build_label()); });
        pango_cairo_font_map_set_default(PANGO_CAIRO_FONT_MAP(reference_font_map()));
        timing.baseline([&] {
            if (!bare_render())
                bench::fail("BareRsvgRender", "librsvg refused the label");
        });
        timing.next(state);
    }
    pango_cairo_font_map_set_default(PANGO_CAIRO_FONT_MAP(previous));
    g_object_unref(previous);
    timing.report(state, "EnvelopeLabelBuild", "BareRsvgRender");
}
BENCHMARK(EnvelopeLabelBuild)
    ->UseManualTime()
    ->Iterations(bench::iterations(300))
    ->Unit(benchmark::kMillisecond);

void CachedLabelPaint(benchmark::State& state) {
    const onboarding::FittedLabel label = onboarding::fit_envelope_label(build_label(), {568, 298});
    if (label.image.isNull())
        bench::fail("fit_envelope_label", "nothing painted");
    QImage page(568, 298, QImage::Format_ARGB32_Premultiplied);
    page.fill(Qt::white);
    // The page's paint has its painter open already (the illustration is drawn first).
    QPainter painter(&page);
    bench::PairedTiming timing;
    for (auto _ : state) {
        timing.measured([&] { painter.drawImage(QPointF(label.offset), label.image); });
        timing.baseline([] { benchmark::DoNotOptimize(build_label()); });
        timing.next(state);
    }
    timing.report(state, "CachedLabelPaint", "EnvelopeLabelBuild");
}
BENCHMARK(CachedLabelPaint)
    ->UseManualTime()
    ->Iterations(bench::iterations(300))
    ->Unit(benchmark::kMicrosecond);

// A view on the recovery step, shown offscreen, its label built once by the real rasteriser and
// its layout settled.
std::unique_ptr<onboarding::OnboardingView> recovery_view() {
    const shell::OnboardingStart start{{shell::OnboardingStep::Recovery}, {}};
    auto view = std::make_unique<onboarding::OnboardingView>(
        *context, onboarding::initial_onboarding(start, false), onboarding::OnboardingPorts{},
        context->scheduler(), nullptr, &onboarding::rasterise_envelope_label);
    view->resize(600, 644);
    view->show();
    while (view->controller().state().step != onboarding::OnboardingStep::RecoveryCode) {
        view->controller().advance();
    }
    QCoreApplication::processEvents();
    const auto& label = view->controller().state().envelope_label;
    if (!label || label->isNull()) {
        bench::fail("recovery view", "the label was not built");
    }
    return view;
}

void CachedLabelPageRender(benchmark::State& state) {
    auto view = recovery_view();
    const qint64 label = view->controller().state().envelope_label->cacheKey();
    bench::time_in_turns(
        state, "CachedLabelPageRender",
        [&] {
            view->refresh();
            // The repaint the render asks for, as the event loop would run it.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
            if (view->controller().state().envelope_label->cacheKey() != label) {
                state.SkipWithError("the label was built again");
                return false;
            }
            return true;
        },
        "EnvelopeLabelBuild", [] { benchmark::DoNotOptimize(build_label()); });
}
BENCHMARK(CachedLabelPageRender)
    ->UseManualTime()
    ->Iterations(bench::iterations(300))
    ->Unit(benchmark::kMicrosecond);

void CachedLabelPagePaint(benchmark::State& state) {
    auto view = recovery_view();
    QImage page(view->size() * view->devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
    page.setDevicePixelRatio(view->devicePixelRatio());
    view->render(&page);  // the first paint draws the illustration once
    bench::time_in_turns(
        state, "CachedLabelPagePaint", [&] { view->render(&page); }, "EnvelopeLabelBuild",
        [] { benchmark::DoNotOptimize(build_label()); });
}
BENCHMARK(CachedLabelPagePaint)
    ->UseManualTime()
    ->Iterations(bench::iterations(300))
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::run_offscreen_benchmarks(argc, argv, context);
}
