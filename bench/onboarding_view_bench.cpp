// The onboarding window's view on the offscreen platform, each timed in turns beside its
// reference ("ratio" = ours / reference):
// - UnchangedRefresh/extension, /shortcut, /account_key: a refresh that changes nothing on that
//   step, beside building the view and showing the step page. At most 0.05x.
// - NextStep: a move from Extension to Shortcut (the new page built, the old one deleted),
//   beside the same build. At most 0.5x.
// Each runs a fixed number of iterations: only the quick side is timed, so a count chosen to fill
// the library's minimum time would run the slow reference tens of thousands of times.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEvent>

#include <memory>

#include "app/first_window.h"
#include "base/hot_key/hot_key.h"
#include "bench_offscreen.h"
#include "onboarding/onboarding.h"
#include "onboarding/view/onboarding_view.h"

namespace {

using namespace vorlamen;
using onboarding::OnboardingStep;

framework::AppContext* context = nullptr;

// What the event loop does after a change: the deferred deletes, then every other posted event.
// The second pass also drops the delivered entries from the thread's queue, which a pass limited
// to one event type never does; without it the queue grows all run and every widget deletion
// scans it.
void settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents();
}

std::unique_ptr<onboarding::OnboardingView> build_at(OnboardingStep step) {
    const shell::OnboardingStart start{
        {shell::OnboardingStep::Extension, shell::OnboardingStep::Shortcut,
         shell::OnboardingStep::SecretKey, shell::OnboardingStep::Recovery},
        {}};
    onboarding::OnboardingPorts ports;
    ports.current_shortcut = [] {
        return std::optional(
            onboarding::StoredShortcut{shell::shortcut::default_key_combo(), true, true});
    };
    auto view = std::make_unique<onboarding::OnboardingView>(
        *context, onboarding::initial_onboarding(start, false), std::move(ports),
        context->scheduler(), nullptr, [](std::string_view) { return QImage(); });
    view->resize(600, 644);
    while (view->controller().state().step != step) {
        view->controller().advance();
    }
    return view;
}

void build_once(OnboardingStep step) {
    auto view = build_at(step);
    benchmark::DoNotOptimize(view.get());
    view.reset();
    settle();
}

void UnchangedRefresh(benchmark::State& state, OnboardingStep step) {
    auto view = build_at(step);
    settle();
    bench::time_in_turns(
        state, "refresh", [&] { view->refresh(); }, "build", [&] { build_once(step); });
}
BENCHMARK_CAPTURE(UnchangedRefresh, extension, OnboardingStep::Extension)
    ->UseManualTime()
    ->Iterations(bench::iterations(1000))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(UnchangedRefresh, shortcut, OnboardingStep::Shortcut)
    ->UseManualTime()
    ->Iterations(bench::iterations(1000))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(UnchangedRefresh, account_key, OnboardingStep::AccountKey)
    ->UseManualTime()
    ->Iterations(bench::iterations(1000))
    ->Unit(benchmark::kMicrosecond);

void NextStep(benchmark::State& state) {
    std::unique_ptr<onboarding::OnboardingView> view;
    bench::PairedTiming timing;
    for (auto _ : state) {
        view = build_at(OnboardingStep::Extension);
        settle();
        timing.measured([&] {
            view->controller().advance();
            settle();
        });
        timing.baseline([] { build_once(OnboardingStep::Extension); });
        timing.next(state);
        view.reset();
        settle();
    }
    timing.report(state, "next_step", "build");
}
BENCHMARK(NextStep)
    ->UseManualTime()
    ->Iterations(bench::iterations(1000))
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::run_offscreen_benchmarks(argc, argv, context);
}
