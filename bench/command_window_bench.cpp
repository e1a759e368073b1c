// The command window's view on the offscreen platform, each change beside building the view,
// timed in turns inside each iteration ("ratio" = the change / constructing a CommandWindowView):
// - UnchangedRefresh: `refresh` with nothing changed (target: at most 0.05x), opened with no
//   list: a guard that a refresh builds nothing;
// - LoadedUnchangedRefresh: `refresh` with nothing changed over a list of 10,000 entries of the
//   mix (command_entries_mix.h), with the strip it queues, beside the list's own rebuild of the
//   same entries (`rebuild_list`, as `CommandWindow::refresh_entries` runs it; target: at most
//   0.25x);
// - TrashPromptShowHide: showing and then hiding the trash prompt (target: at most 0.25x).
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <cstdlib>
#include <memory>

#include "bench_check.h"
#include "command/entries/sections.h"
#include "command/window/command_window_view.h"
#include "command_entries_mix.h"
#include "design/start_up.h"
#include "framework/app_context.h"
#include "framework/application.h"
#include "paired_timing.h"
#include "window/window_system.h"

namespace {

using namespace vorlamen;

framework::AppContext* context = nullptr;

// Constructs a CommandWindowView and drops it: the reference both pairs are timed beside.
void build_view() {
    std::unique_ptr<command::CommandWindowView> view(
        command::CommandWindow::open(*context, nullptr));
    benchmark::DoNotOptimize(view.get());
}

void BM_UnchangedRefresh(benchmark::State& state) {
    std::unique_ptr<command::CommandWindowView> view(
        command::CommandWindow::open(*context, nullptr));
    bench::time_in_turns(
        state, "unchanged_refresh", [&] { view->refresh(); }, "build_view", build_view);
}
// Fixed iterations, here and below: the change is a small part of a build, so growing them until it
// fills the minimum time would build the view for many seconds.
BENCHMARK(BM_UnchangedRefresh)->UseManualTime()->Iterations(bench::iterations(2000));

void BM_LoadedUnchangedRefresh(benchmark::State& state) {
    std::unique_ptr<command::CommandWindowView> view(
        command::CommandWindow::open(*context, nullptr));
    view->resize(800, 540);
    command::CommandWindow& record = view->record();
    record.entries = bench::entries_mix_list(10'000);
    record.refresh_entries(*context);
    view->refresh();
    QCoreApplication::sendPostedEvents();
    if (record.rebuild() == nullptr || record.rebuild()->rows.empty()) {
        state.SkipWithError("the list shows no rows");
        return;
    }
    // The same rebuild into a result of its own, so the window's shown one stays unchanged.
    command::RebuildInput input;
    input.list = record.entries;
    input.scope = record.scope;
    input.labels = &record.labels;
    command::RebuildResult spare;
    bench::time_in_turns(
        state, "unchanged_refresh",
        [&] {
            view->refresh();
            QCoreApplication::sendPostedEvents();
        },
        "rebuild_list", [&] { command::rebuild_list(input, spare); });
}
BENCHMARK(BM_LoadedUnchangedRefresh)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_TrashPromptShowHide(benchmark::State& state) {
    std::unique_ptr<command::CommandWindowView> view(
        command::CommandWindow::open(*context, nullptr));
    bench::time_in_turns(
        state, "trash_prompt_show_hide",
        [&] {
            view->record().trash_prompt =
                command::TrashPrompt{{vault::ItemId{}}, QStringLiteral("Bank")};
            view->refresh();
            view->record().trash_prompt.reset();
            view->refresh();
        },
        "build_view", build_view);
}
BENCHMARK(BM_TrashPromptShowHide)->UseManualTime()->Iterations(bench::iterations(2000));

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
