// A 40-chip field: building it, applying the same value again (no widget is made) and applying
// it with one chip added (only that chip's widget is made), offscreen.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "design/chip_field.h"
#include "design/start_up.h"
#include "framework/app_context.h"
#include "framework/application.h"

namespace {

using namespace vorlamen;

// Points at a local of main, set before the benchmarks run, so it is valid only while main is
// running.
framework::AppContext* context = nullptr;

// Labels count up from 0, so chips(41) is chips(40) with person40 added at the end; ApplyOneAdded
// relies on that shared prefix.
std::vector<design::Chip> chips(int count) {
    std::vector<design::Chip> list;
    for (int i = 0; i < count; ++i) {
        list.push_back({QStringLiteral("person%1@example.com").arg(i)});
    }
    return list;
}

design::ChipField value(std::vector<design::Chip> list, design::kit::TextInput* input) {
    return {std::move(list), "invitees", input, [](std::size_t) {}, [] {}, std::nullopt,
            false,           false,      true};
}

void BuildChipField(benchmark::State& state) {
    const std::vector<design::Chip> list = chips(40);
    for (auto _ : state) {
        // The input's allocation, the copy of the list and the view's destructor all run inside
        // the loop, so they count in the time.
        design::ChipFieldView view(context->globals(), value(list, new design::kit::TextInput));
        benchmark::DoNotOptimize(view.chip_widgets().data());
    }
}
BENCHMARK(BuildChipField);

void ApplyUnchanged(benchmark::State& state) {
    const std::vector<design::Chip> list = chips(40);
    auto* input = new design::kit::TextInput;
    design::ChipFieldView view(context->globals(), value(list, input));
    for (auto _ : state) {
        // Passes the same input pointer the view was built with; the time includes copying the 40
        // chips into the new value.
        view.apply(value(list, input));
    }
}
BENCHMARK(ApplyUnchanged);

void ApplyOneAdded(benchmark::State& state) {
    const std::vector<design::Chip> list = chips(40);
    std::vector<design::Chip> longer = chips(41);
    auto* input = new design::kit::TextInput;
    design::ChipFieldView view(context->globals(), value(list, input));
    for (auto _ : state) {
        view.apply(value(longer, input));
        state.PauseTiming();
        // Goes back to 40 chips with the clock stopped, so each timed apply adds person40 anew.
        view.apply(value(list, input));
        // No event loop runs between iterations, so objects given to deleteLater would pile up
        // unless their deletion is sent here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(ApplyOneAdded);

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    framework::Application app(argc, argv);
    framework::AppContext app_context(app);
    design::start_design(app_context);
    context = &app_context;
    benchmark::Initialize(&argc, argv);
    // Initialize has taken its own flags out of argv, so whatever is left is unknown and ends the
    // run with 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
