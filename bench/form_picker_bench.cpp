// The phone country picker on the offscreen platform, timed in turns beside its reference
// ("ratio" = ours / reference):
// - PickerKeystroke: one keystroke in the open picker's search (the rows of the new text, the
//   245 row widgets re-ordered, shown and hidden), beside opening the picker (its panel and rows
//   made and drawn for the empty search). At most 0.05x.
// A fixed number of iterations: only the quick side is timed, so a count chosen to fill the
// library's minimum time would open the picker tens of thousands of times.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>

#include <memory>

#include "bench_offscreen.h"
#include "command/form/country_picker.h"

namespace {

using namespace vorlamen;

framework::AppContext* context = nullptr;

void settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents();
}

void PickerKeystroke(benchmark::State& state) {
    QWidget host;
    host.resize(360, 480);
    command::form::CountryPickerPanel panel(*context, &host);
    host.show();
    command::form::CountryPicker picker;
    picker.search = panel.search();
    panel.refresh(command::form::picker_rows(picker), 0, "BR");
    settle();
    const QString texts[] = {QStringLiteral("br"), QStringLiteral("bra"), QStringLiteral("5"),
                             QStringLiteral("")};
    std::size_t turn = 0;
    bench::time_in_turns(
        state, "keystroke",
        [&] {
            panel.search()->setText(texts[turn++ % std::size(texts)]);
            panel.refresh(command::form::picker_rows(picker), 0, "BR");
        },
        "open",
        [&] {
            auto opened = std::make_unique<command::form::CountryPickerPanel>(*context, &host);
            command::form::CountryPicker fresh;
            fresh.search = opened->search();
            opened->show();
            opened->refresh(command::form::picker_rows(fresh), 30, "BR");
            benchmark::DoNotOptimize(opened.get());
            opened.reset();
            settle();
        });
}
BENCHMARK(PickerKeystroke)
    ->UseManualTime()
    ->Iterations(bench::iterations(300))
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::run_offscreen_benchmarks(argc, argv, context);
}
