// Drawing with the design's images, each beside the plain Qt calls it wraps, timed in turns inside
// each iteration ("ratio" = ours / the plain calls):
// - FirstIconRender: a 16 px icon the cache has not seen (load, rewrite, QSvgRenderer, tint),
//   beside a bare QSvgRenderer render of the stored bytes (target: within 1.3x);
// - CachedIconRender: the same icon again, from the cache, beside the same bare render (target:
//   at most 0.05x), both a batch per turn so the clock reads stay small next to the cached side:
//   a guard that an icon is rendered once;
// - CachedIconLookup: the same cached icon, a batch per turn, beside as many look-ups of a key of
//   the same shape in a bare QHash<QString, QPixmap> holding that pixmap (target: within 3x);
// - KindIconTiles: 10,000 kind tiles painted with paint_kind_icon, beside filling the same
//   rounded rects and drawing the same pixmap directly (target: within 1.3x; the cost per tile
//   is reported as items per second).
#include <benchmark/benchmark.h>

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

#include <cstdlib>

#include "bench_check.h"
#include "design/app_assets.h"
#include "design/icon_pixmap.h"
#include "design/kind_icon.h"
#include "design/palette.h"
#include "design/start_up.h"
#include "framework/app_context.h"
#include "framework/application.h"
#include "paired_timing.h"

namespace {

using namespace vorlamen;

framework::AppContext* context = nullptr;
constexpr int tiles = 10'000;
// Renders per turn of the cached pair.
constexpr int cached_batch = 20;

// One bare QSvgRenderer render of `stored` into a fresh 16 px image.
void bare_svg_render(const QByteArray& stored) {
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(stored);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    benchmark::DoNotOptimize(image);
}

void BM_FirstIconRender(benchmark::State& state) {
    const QByteArray stored = design::builtin_resource("icons/lock.svg");
    bench::time_in_turns(
        state, "first_icon",
        [&] {
            design::clear_pixmap_cache();
            benchmark::DoNotOptimize(
                design::icon_pixmap("icons/lock.svg", QSize(16, 16), Qt::white, 1.0));
        },
        "bare_svg_render", [&] { bare_svg_render(stored); });
}
BENCHMARK(BM_FirstIconRender)->UseManualTime();

void BM_CachedIconRender(benchmark::State& state) {
    const QByteArray stored = design::builtin_resource("icons/lock.svg");
    design::clear_pixmap_cache();
    (void)design::icon_pixmap("icons/lock.svg", QSize(16, 16), Qt::white, 1.0);
    bench::time_in_turns(
        state, "cached_icon",
        [&] {
            for (int i = 0; i < cached_batch; ++i) {
                benchmark::DoNotOptimize(
                    design::icon_pixmap("icons/lock.svg", QSize(16, 16), Qt::white, 1.0));
            }
        },
        "bare_svg_render",
        [&] {
            for (int i = 0; i < cached_batch; ++i) {
                bare_svg_render(stored);
            }
        });
}
// Fixed iterations: the cached side takes well under a microsecond, so growing them until it
// fills the minimum time would run the bare render for minutes.
BENCHMARK(BM_CachedIconRender)->UseManualTime()->Iterations(bench::iterations(1000));

constexpr int lookup_batch = 1000;

void BM_CachedIconLookup(benchmark::State& state) {
    design::clear_pixmap_cache();
    const QPixmap pixmap = design::icon_pixmap("icons/lock.svg", QSize(16, 16), Qt::white, 1.0);
    const QString key = QStringLiteral("icons/lock.svg|16x16|ffffffff|1");
    QHash<QString, QPixmap> bare;
    bare.insert(key, pixmap);
    bench::time_in_turns(
        state, "cached_icon",
        [&] {
            for (int i = 0; i < lookup_batch; ++i) {
                benchmark::DoNotOptimize(
                    design::icon_pixmap("icons/lock.svg", QSize(16, 16), Qt::white, 1.0));
            }
        },
        "bare_hash",
        [&] {
            for (int i = 0; i < lookup_batch; ++i) {
                const auto found = bare.constFind(key);
                QPixmap copy = found != bare.constEnd() ? *found : QPixmap();
                benchmark::DoNotOptimize(copy);
            }
        });
}
BENCHMARK(BM_CachedIconLookup)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_KindIconTiles(benchmark::State& state) {
    QImage canvas(400, 400, QImage::Format_ARGB32_Premultiplied);
    QImage plain_canvas(400, 400, QImage::Format_ARGB32_Premultiplied);
    const design::kind_icon::KindIcon icon{std::nullopt, std::nullopt, vault::ContentKind::Login,
                                           true};
    const QColor color = design::palette::palette(context->globals()).kind_login;
    const QPixmap glyph = design::image_pixmap("kinds/login.svg", QSize(28, 28), 1.0);
    bench::time_in_turns(
        state, "kind_icon_tiles",
        [&] {
            QPainter painter(&canvas);
            for (int i = 0; i < tiles; ++i) {
                design::kind_icon::paint_kind_icon(painter,
                                                   QPointF((i % 10) * 38, (i / 10 % 10) * 38), icon,
                                                   context->globals(), 1.0);
            }
        },
        "rounded_rects_and_pixmaps",
        [&] {
            QPainter painter(&plain_canvas);
            painter.setRenderHint(QPainter::Antialiasing);
            for (int i = 0; i < tiles; ++i) {
                const QPointF at((i % 10) * 38, (i / 10 % 10) * 38);
                QPainterPath path;
                path.addRoundedRect(QRectF(at, QSizeF(36, 36)), 8, 8);
                painter.save();
                painter.setClipPath(path);
                painter.fillPath(path, color);
                painter.drawPixmap(at + QPointF(4, 4), glyph);
                painter.restore();
            }
        });
    state.SetItemsProcessed(state.iterations() * tiles);
}
BENCHMARK(BM_KindIconTiles)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    framework::Application app(argc, argv);
    framework::AppContext app_context(app);
    design::start_design(app_context);
    context = &app_context;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
