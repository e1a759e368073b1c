// Letter-spaced text, beside Qt's own layout of the same text with the same spacing, timed in
// turns inside each iteration ("ratio" = ours / Qt's):
// - WrapHeading: a 12-word 24 px heading wrapped at 324 px, beside one QTextLayout wrapping it
//   (target: within 4x);
// - OneLine: the same heading unwrapped, beside one QTextLayout line (target: within 1.2x).
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QTextLayout>

#include <cstdlib>

#include "bench_check.h"
#include "design/fonts.h"
#include "design/tracked_text.h"
#include "paired_timing.h"

namespace {

using namespace vorlamen;

const QString heading =
    QStringLiteral("Unlock the vault on this computer with its master password and secret key");
const design::TextStyle title{QStringLiteral("Rubik"), 24, 700, 28, Qt::white};

void qt_layout(std::optional<double> wrap) {
    QFont font = design::design_font(title);
    font.setLetterSpacing(QFont::AbsoluteSpacing, -0.24);
    QTextLayout layout(heading, font);
    QTextOption option;
    option.setWrapMode(wrap ? QTextOption::WordWrap : QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        if (wrap) {
            line.setLineWidth(*wrap);
        }
    }
    layout.endLayout();
    benchmark::DoNotOptimize(layout.boundingRect());
}

void BM_WrapHeading(benchmark::State& state) {
    bench::time_in_turns(
        state, "tracked_text",
        [&] {
            benchmark::DoNotOptimize(design::layout_tracked_text(heading, title, -0.01, 324.0));
        },
        "qt_layout", [&] { qt_layout(324.0); });
}
BENCHMARK(BM_WrapHeading)->UseManualTime();

void BM_OneLine(benchmark::State& state) {
    bench::time_in_turns(
        state, "tracked_text",
        [&] { benchmark::DoNotOptimize(design::layout_tracked_text(heading, title, -0.01)); },
        "qt_layout", [&] { qt_layout(std::nullopt); });
}
BENCHMARK(BM_OneLine)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    if (auto fonts = design::load_app_fonts(); !fonts) {
        bench::fail("loading the fonts", fonts.error());
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
