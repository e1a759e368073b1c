// A 256 × 256 PNG logo made into a site-icon tile by `normalize_icon` (decoding, trimming, Lanczos
// resampling, PNG encoding until the tile fits), opaque and with a transparent margin, beside
// the bare Qt tile of the same file: `QImage::fromData`, `scaled` to 128 × 128 with smooth
// transformation and a PNG into a QBuffer (target: within 1.3x). Timed in turns ("ratio" =
// normalize_icon / the bare Qt tile). Its own main: a Qt application on the offscreen platform.

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <vector>

#include "bench_check.h"
#include "icons/normalize_icon.h"
#include "paired_timing.h"
#include "qt_bench_main.h"

namespace {

using namespace vorlamen;

std::vector<std::uint8_t> sample_png(bool transparent) {
    QImage image(256, 256, QImage::Format_RGBA8888);
    image.fill(transparent ? Qt::transparent : QColor(240, 236, 228));
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // A logo as sites draw them: flat colours with smooth edges.
        painter.setBrush(QColor(250, 180, 40));
        painter.setPen(QPen(QColor(30, 30, 60), 6));
        painter.drawEllipse(QPointF(128, 128), transparent ? 90 : 120, transparent ? 90 : 120);
        painter.setBrush(QColor(20, 90, 160));
        painter.drawRoundedRect(QRectF(96, 96, 64, 64), 12, 12);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return {png.begin(), png.end()};
}

QByteArray bare_qt_tile(const std::vector<std::uint8_t>& png) {
    const QImage image = QImage::fromData(png.data(), static_cast<int>(png.size()));
    const QImage tile =
        image.scaled(128, 128, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    tile.save(&buffer, "PNG");
    return out;
}

void run_pair(benchmark::State& state, bool transparent) {
    const std::vector<std::uint8_t> png = sample_png(transparent);
    if (!icons::normalize_icon(png, std::string("image/png"))) {
        bench::fail("normalise the sample", "no tile");
    }
    bench::PairedTiming timing;
    for (auto _ : state) {
        timing.measured([&] {
            benchmark::DoNotOptimize(icons::normalize_icon(png, std::string("image/png")));
        });
        timing.baseline([&] { benchmark::DoNotOptimize(bare_qt_tile(png)); });
        timing.next(state);
    }
    timing.report(state, "normalize_icon", "bare_qt_tile");
}

void NormalizeOpaque256(benchmark::State& state) {
    run_pair(state, false);
}
void NormalizeTransparent256(benchmark::State& state) {
    run_pair(state, true);
}

// The bare Qt tile alone, for its own figure beside the pairs.
void BareQtTile256(benchmark::State& state) {
    const std::vector<std::uint8_t> png = sample_png(false);
    for (auto _ : state) {
        benchmark::DoNotOptimize(bare_qt_tile(png));
    }
}

BENCHMARK(NormalizeOpaque256)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(NormalizeTransparent256)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BareQtTile256)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return vorlamen::bench::run_with_application(argc, argv);
}
