// The authentication window's screens on the offscreen platform, each timed in turns beside its
// reference ("ratio" = ours / reference):
// - SignUpUnchangedRefresh/email, /code, /password: a refresh that changes nothing, beside
//   building the view and showing that step. At most 0.05x: a guard that an unchanged refresh
//   rebuilds no part.
// - SignUpRefreshTexts/email, /code, /password: the same refresh beside what it cannot skip to
//   know nothing changed: each text the step shows (its button's label and the texts with a
//   placeholder included) translated in the current locale and made a QString, and the keys its
//   parts compare built from them. Within 3x.
// - SignInUnchangedRefresh: the same for the sign-in screen. At most 0.05x.
// - RecoverUnchangedRefresh/email, /codes, /waiting, /new_password: the same for each step of
//   the recovery screen (the waiting step for a recovery started an hour ago with a day to go).
//   At most 0.05x.
// - SignUpPasswordKeystroke: one character typed in the password (meter, mismatch line, button,
//   and the replaced parts deleted), beside building the view at its password step. At most
//   0.25x.
// Each runs a fixed number of iterations: only the quick side is timed, so a count chosen to fill
// the library's minimum time would run the slow reference tens of thousands of times.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEvent>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "auth/recover/recover_view.h"
#include "auth/sign_in/sign_in_view.h"
#include "auth/sign_up/sign_up_view.h"
#include "base/i18n/translate.h"
#include "bench_offscreen.h"
#include "platform/clock.h"

namespace {

using namespace vorlamen;
using auth::recover::RecoverStep;
using auth::recover::RecoverView;
using auth::sign_in::SignInView;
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
    bench::time_in_turns(
        state, "refresh", [&] { view->refresh(); }, "build", [&] { build_once(step); });
}
BENCHMARK_CAPTURE(SignUpUnchangedRefresh, email, SignUpStep::Email)
    ->UseManualTime()
    ->Iterations(bench::iterations(1000))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(SignUpUnchangedRefresh, code, SignUpStep::Code)
    ->UseManualTime()
    ->Iterations(bench::iterations(1000))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(SignUpUnchangedRefresh, password, SignUpStep::Password)
    ->UseManualTime()
    ->Iterations(bench::iterations(1000))
    ->Unit(benchmark::kMicrosecond);

// A text a sign-up step shows: its key and the value of its one placeholder, if it has one.
struct StepText {
    i18n::TextKey key;
    i18n::NamedValue value{};
};

// The texts each sign-up step shows, in the order its refresh reads them: the button's label
// and the texts with a placeholder as well.
std::vector<StepText> step_texts(SignUpStep step) {
    switch (step) {
        case SignUpStep::Email:
            return {{"account.createTitle"}, {"signUp.emailDescription"}, {"account.email"},
                    {"account.sendCode"},    {"signUp.haveAccount"},      {"account.signIn"}};
        case SignUpStep::Code:
            return {{"signUp.codeTitle"},
                    {"signUp.codeDescription", {"email", "ana@example.test"}},
                    {"signUp.codeMissing"},
                    {"account.resendCode"},
                    {"signUp.continue"}};
        case SignUpStep::Password:
            return {{"signUp.passwordTitle"},
                    {"signUp.passwordDescription"},
                    {"signUp.passwordHint", {"min", "10"}},
                    {"masterPassword.staysOnDevices"},
                    {"setup.password"},
                    {"setup.mismatch"},
                    {"setup.confirm"},
                    {"account.noRecovery"},
                    {"account.create"}};
    }
    return {};
}

void SignUpRefreshTexts(benchmark::State& state, SignUpStep step) {
    auto view = build_at(step);
    settle();
    const std::vector<StepText> texts = step_texts(step);
    QString shown;
    bench::time_in_turns(
        state, "refresh", [&] { view->refresh(); }, "texts",
        [&] {
            QString key;
            for (const StepText& text : texts) {
                key += QString::fromStdString(text.value.name.empty()
                                                  ? i18n::translate(text.key)
                                                  : i18n::translate(text.key, {text.value}));
                key += QChar(0);
            }
            benchmark::DoNotOptimize(key == shown);
            shown = std::move(key);
        });
}
BENCHMARK_CAPTURE(SignUpRefreshTexts, email, SignUpStep::Email)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(SignUpRefreshTexts, code, SignUpStep::Code)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(SignUpRefreshTexts, password, SignUpStep::Password)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

void SignUpPasswordKeystroke(benchmark::State& state) {
    auto view = build_at(SignUpStep::Password);
    view->confirmation_edit()->setText(QStringLiteral("amber-glacier"));
    settle();
    const QString typed = QStringLiteral("amber-glacier-teapot-58-ochre-lantern");
    int length = 0;
    bench::time_in_turns(
        state, "keystroke",
        [&] {
            // Walks through every length, so the meter's message and level keep changing.
            length = length % typed.size() + 1;
            view->password_edit()->setText(typed.left(length));
            settle();
        },
        "build_password_step", [&] { build_once(SignUpStep::Password); });
}
BENCHMARK(SignUpPasswordKeystroke)
    ->UseManualTime()
    ->Iterations(bench::iterations(1000))
    ->Unit(benchmark::kMicrosecond);

std::unique_ptr<SignInView> build_sign_in() {
    auth::ScreenSetup setup{*context, platform::system_clock(), std::nullopt, false, std::nullopt,
                            {}};
    auto view = std::make_unique<SignInView>(std::move(setup), auth::sign_in::SignInWork{});
    view->resize(380, 640);
    return view;
}

void SignInUnchangedRefresh(benchmark::State& state) {
    auto view = build_sign_in();
    settle();
    bench::time_in_turns(
        state, "refresh", [&] { view->refresh(); }, "build",
        [] {
            auto built = build_sign_in();
            benchmark::DoNotOptimize(built.get());
            built.reset();
            settle();
        });
}
BENCHMARK(SignInUnchangedRefresh)
    ->UseManualTime()
    ->Iterations(bench::iterations(1000))
    ->Unit(benchmark::kMicrosecond);

std::unique_ptr<RecoverView> build_recover_at(RecoverStep step) {
    auth::ScreenSetup setup{
        *context, platform::system_clock(), "ana@example.test", false, std::nullopt, {}};
    if (step == RecoverStep::Waiting) {
        const std::int64_t now = platform::now_millis();
        setup.pending =
            account::joining::StoredRecovery{"ana@example.test", now - 3'600'000, now + 82'800'000};
    }
    // Dates in UTC: the zone lookup is not what the refresh is measured for.
    auto view = std::make_unique<RecoverView>(std::move(setup),
                                              [](std::int64_t) { return std::int32_t{0}; });
    view->resize(380, 640);
    view->controller().go_to_step(step);
    return view;
}

void RecoverUnchangedRefresh(benchmark::State& state, RecoverStep step) {
    auto view = build_recover_at(step);
    settle();
    if (view->controller().step != step) {
        state.SkipWithError("the view is not at the step measured");
        return;
    }
    bench::time_in_turns(
        state, "refresh", [&] { view->refresh(); }, "build",
        [step] {
            auto built = build_recover_at(step);
            benchmark::DoNotOptimize(built.get());
            built.reset();
            settle();
        });
}
BENCHMARK_CAPTURE(RecoverUnchangedRefresh, email, RecoverStep::Email)
    ->UseManualTime()
    ->Iterations(bench::iterations(1000))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RecoverUnchangedRefresh, codes, RecoverStep::Codes)
    ->UseManualTime()
    ->Iterations(bench::iterations(1000))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RecoverUnchangedRefresh, waiting, RecoverStep::Waiting)
    ->UseManualTime()
    ->Iterations(bench::iterations(1000))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RecoverUnchangedRefresh, new_password, RecoverStep::NewPassword)
    ->UseManualTime()
    ->Iterations(bench::iterations(1000))
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::run_offscreen_benchmarks(argc, argv, context);
}
