// The command window's view on the offscreen platform, beside building it:
// - BuildView: constructing a CommandWindowView (the reference);
// - UnchangedRefresh: `refresh` with nothing changed (target: at most 0.05x of BuildView);
// - TrashPromptShowHide: showing and then hiding the trash prompt (target: at most 0.25x).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "command/command_window_view.h"
#include "design/start_up.h"
#include "framework/app_context.h"
#include "framework/application.h"
#include "window/window_system.h"

namespace {

using namespace vorlamen;

framework::AppContext* context = nullptr;

void BM_BuildView(benchmark::State& state) {
    for (auto _ : state) {
        std::unique_ptr<command::CommandWindowView> view(
            command::CommandWindow::open(*context, nullptr));
        benchmark::DoNotOptimize(view.get());
    }
}
BENCHMARK(BM_BuildView);

void BM_UnchangedRefresh(benchmark::State& state) {
    std::unique_ptr<command::CommandWindowView> view(
        command::CommandWindow::open(*context, nullptr));
    for (auto _ : state) {
        view->refresh();
    }
}
BENCHMARK(BM_UnchangedRefresh);

void BM_TrashPromptShowHide(benchmark::State& state) {
    std::unique_ptr<command::CommandWindowView> view(
        command::CommandWindow::open(*context, nullptr));
    for (auto _ : state) {
        view->record().trash_prompt =
            command::TrashPrompt{{vault::ItemId{}}, QStringLiteral("Bank")};
        view->refresh();
        view->record().trash_prompt.reset();
        view->refresh();
    }
}
BENCHMARK(BM_TrashPromptShowHide);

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
