// The sign-up screen's view on the offscreen platform, each timed in turns beside its reference
// ("ratio" = ours / reference):
// - SignUpUnchangedRefresh/email, /code, /password: a refresh that changes nothing, beside
//   building the view and showing that step. At most 0.05x.
// - SignUpPasswordKeystroke: one character typed in the password (meter, mismatch line, button,
//   and the replaced parts deleted), beside building the view at its password step. At most
//   0.25x.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEvent>

#include <cstdlib>
#include <memory>
#include <string>

#include "auth/sign_up/sign_up_view.h"
#include "bench_vault.h"
#include "design/start_up.h"
#include "framework/app_context.h"
#include "framework/application.h"
#include "platform/clock.h"
#include "shell/globals/globals.h"

namespace {

using namespace vorlamen;
using auth::sign_up::SignUpStep;
using auth::sign_up::SignUpView;

framework::AppContext* context = nullptr;

// Takes the deletions of replaced parts, as the event loop would after a keystroke.
void settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

std::unique_ptr<SignUpView> build_at(SignUpStep step) {
    auth::ScreenSetup setup{*context, platform::system_clock(), std::nullopt, false, std::nullopt,
                            {}};
    auto view = std::make_unique<SignUpView>(std::move(setup), auth::sign_up::SignUpOperations{});
    view->resize(380, 640);
    view->controller().email_input.set_text("ana@example.test");
    view->controller().go_to(step);
    return view;
}

// Builds and tears down inside the timing: a view that stays shows its cost elsewhere.
void build_once(SignUpStep step) {
    auto view = build_at(step);
    benchmark::DoNotOptimize(view.get());
    view.reset();
    settle();
}

void SignUpUnchangedRefresh(benchmark::State& state, SignUpStep step) {
    auto view = build_at(step);
    settle();
    bench::PairedTiming timing;
    for (auto _ : state) {
        timing.measured([&] { view->refresh(); });
        timing.baseline([&] { build_once(step); });
        timing.next(state);
    }
    timing.report(state, "refresh", "build");
}
BENCHMARK_CAPTURE(SignUpUnchangedRefresh, email, SignUpStep::Email)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(SignUpUnchangedRefresh, code, SignUpStep::Code)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(SignUpUnchangedRefresh, password, SignUpStep::Password)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

void SignUpPasswordKeystroke(benchmark::State& state) {
    auto view = build_at(SignUpStep::Password);
    view->confirmation_edit()->setText(QStringLiteral("amber-glacier"));
    settle();
    const QString typed = QStringLiteral("amber-glacier-teapot-58-ochre-lantern");
    int length = 0;
    bench::PairedTiming timing;
    for (auto _ : state) {
        // Walks through every length, so the meter's message and level keep changing.
        length = length % typed.size() + 1;
        timing.measured([&] {
            view->password_edit()->setText(typed.left(length));
            settle();
        });
        timing.baseline([&] { build_once(SignUpStep::Password); });
        timing.next(state);
    }
    timing.report(state, "keystroke", "build_password_step");
}
BENCHMARK(SignUpPasswordKeystroke)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    framework::Application app(argc, argv);
    framework::AppContext app_context(app);
    design::start_design(app_context);
    install_start_up_globals(app_context);
    context = &app_context;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return EXIT_FAILURE;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return EXIT_SUCCESS;
}
