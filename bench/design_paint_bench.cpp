// Drawing with the design's images, each beside the plain Qt calls it wraps:
// - FirstIconRender: a 16 px icon the cache has not seen (load, rewrite, QSvgRenderer, tint),
//   beside a bare QSvgRenderer render of the stored bytes (target: within 1.3x);
// - CachedIconRender: the same icon again, from the cache (target: at most 0.05x of the bare
//   render);
// - KindIconTiles: 10,000 kind tiles painted with paint_kind_icon, beside filling the same
//   rounded rects and drawing the same pixmap directly (target: within 1.3x; the cost per tile
//   is reported as items per second).
#include <benchmark/benchmark.h>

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

namespace {

using namespace vorlamen;

framework::AppContext* context = nullptr;
constexpr int tiles = 10'000;

void BM_FirstIconRender(benchmark::State& state) {
    for (auto _ : state) {
        design::clear_pixmap_cache();
        benchmark::DoNotOptimize(
            design::icon_pixmap("icons/lock.svg", QSize(16, 16), Qt::white, 1.0));
    }
}
BENCHMARK(BM_FirstIconRender);

void BM_CachedIconRender(benchmark::State& state) {
    design::clear_pixmap_cache();
    (void)design::icon_pixmap("icons/lock.svg", QSize(16, 16), Qt::white, 1.0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            design::icon_pixmap("icons/lock.svg", QSize(16, 16), Qt::white, 1.0));
    }
}
BENCHMARK(BM_CachedIconRender);

void BM_BareSvgRender(benchmark::State& state) {
    const QByteArray stored = design::builtin_resource("icons/lock.svg");
    for (auto _ : state) {
        QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QSvgRenderer renderer(stored);
        QPainter painter(&image);
        renderer.render(&painter);
        painter.end();
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_BareSvgRender);

void BM_KindIconTiles(benchmark::State& state) {
    QImage canvas(400, 400, QImage::Format_ARGB32_Premultiplied);
    const design::kind_icon::KindIcon icon{std::nullopt, std::nullopt, vault::ContentKind::Login,
                                           true};
    for (auto _ : state) {
        QPainter painter(&canvas);
        for (int i = 0; i < tiles; ++i) {
            design::kind_icon::paint_kind_icon(painter, QPointF((i % 10) * 38, (i / 10 % 10) * 38),
                                               icon, context->globals(), 1.0);
        }
    }
    state.SetItemsProcessed(state.iterations() * tiles);
}
BENCHMARK(BM_KindIconTiles)->Unit(benchmark::kMillisecond);

void BM_KindIconTiles_Baseline(benchmark::State& state) {
    QImage canvas(400, 400, QImage::Format_ARGB32_Premultiplied);
    const QColor color = design::palette::palette(context->globals()).kind_login;
    const QPixmap glyph = design::image_pixmap("kinds/login.svg", QSize(28, 28), 1.0);
    for (auto _ : state) {
        QPainter painter(&canvas);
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
    }
    state.SetItemsProcessed(state.iterations() * tiles);
}
BENCHMARK(BM_KindIconTiles_Baseline)->Unit(benchmark::kMillisecond);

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
