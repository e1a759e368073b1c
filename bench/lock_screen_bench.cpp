// The lock screen on the offscreen platform, each timed in turns beside its reference ("ratio" =
// ours / reference):
// - BalancedWidth/en, /pt-BR: the balanced-width search over the help paragraph (the measuring
//   the first render does) beside one QTextLayout wrap of it at 430 px. Within 12x.
// - BalancedWidthRepeat/en, /pt-BR: balanced_paragraph_width again for the same text, as every
//   later render asks it, beside the first search. At most 0.05x: a guard that the search runs
//   once per text.
// - BalancedWidthLookup/en, /pt_BR: a batch of those repeats beside as many look-ups of the same
//   text in a bare std::map<QString, int>, the cache's own type. Within 1.5x.
// - WrongPasswordRefresh: a Typing -> Checking -> Wrong round of LockedView (and the edit back to
//   Typing) beside building the view. At most 0.1x.
#include <benchmark/benchmark.h>

#include <QLineEdit>
#include <QTextLayout>
#include <QWidget>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "base/i18n/translate.h"
#include "bench_offscreen.h"
#include "design/text_style.h"
#include "locked/locked_view.h"

namespace {

using namespace vorlamen;
using bench::time_in_turns;

framework::AppContext* context = nullptr;

// The widest the help paragraph is drawn.
constexpr int paragraph_width = 430;

QString paragraph(const char* locale) {
    i18n::set_current_locale(locale);
    QString text = QString::fromStdString(i18n::translate("locked.forgotDescription"));
    i18n::set_current_locale("en");
    return text;
}

// One wrap of `text` at `width`, as a fresh layout makes it.
int wrap_once(const QString& text, int width) {
    QTextLayout layout(text, design::design_font({QStringLiteral("Rubik"), 14, 400, 20, {}}));
    layout.beginLayout();
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        ++lines;
    }
    layout.endLayout();
    return lines;
}

// The search balanced_paragraph_width runs for a text it has not seen.
int search_width(const QString& text) {
    return locked::balanced_width(paragraph_width, [&text](int w) -> std::optional<int> {
        const locked::WrappedLines measured = locked::measure_wrapped_lines(text, w);
        return measured.shaped ? std::optional<int>(measured.lines) : std::nullopt;
    });
}

void BalancedWidth(benchmark::State& state, const char* locale) {
    const QString text = paragraph(locale);
    time_in_turns(
        state, "search", [&] { benchmark::DoNotOptimize(search_width(text)); }, "one_wrap",
        [&] { benchmark::DoNotOptimize(wrap_once(text, paragraph_width)); });
}
BENCHMARK_CAPTURE(BalancedWidth, en, "en")->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BalancedWidth, pt_BR, "pt-BR")->UseManualTime()->Unit(benchmark::kMicrosecond);

void BalancedWidthRepeat(benchmark::State& state, const char* locale) {
    const QString text = paragraph(locale);
    if (locked::balanced_paragraph_width(text) != search_width(text)) {
        state.SkipWithError("the cached width differs from the search");
        return;
    }
    time_in_turns(
        state, "repeat", [&] { benchmark::DoNotOptimize(locked::balanced_paragraph_width(text)); },
        "first_search", [&] { benchmark::DoNotOptimize(search_width(text)); });
}
// A fixed count: the repeat takes so little time that timing it to the usual minimum would run
// the first search, its baseline, millions of times.
BENCHMARK_CAPTURE(BalancedWidthRepeat, en, "en")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(2000);
BENCHMARK_CAPTURE(BalancedWidthRepeat, pt_BR, "pt-BR")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(2000);

// Look-ups per turn: one takes tens of nanoseconds, so a batch keeps the clock reads small beside
// it.
constexpr int lookup_batch = 1000;

void BalancedWidthLookup(benchmark::State& state, const char* locale) {
    const QString text = paragraph(locale);
    const int width = locked::balanced_paragraph_width(text);
    std::map<QString, int> bare{{paragraph("en"), width}, {paragraph("pt-BR"), width}};
    time_in_turns(
        state, "repeat",
        [&] {
            for (int i = 0; i < lookup_batch; ++i) {
                benchmark::DoNotOptimize(locked::balanced_paragraph_width(text));
            }
        },
        "bare_map",
        [&] {
            for (int i = 0; i < lookup_batch; ++i) {
                const auto found = bare.find(text);
                benchmark::DoNotOptimize(found != bare.end() ? found->second : 0);
            }
        });
}
BENCHMARK_CAPTURE(BalancedWidthLookup, en, "en")->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BalancedWidthLookup, pt_BR, "pt-BR")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// Refuses every password at once, so a submit goes straight from Checking to Wrong.
class RefusingUnlocker final : public locked::Unlocker {
  public:
    void unlock_with_password(
        vault::SecretString /*password*/,
        std::move_only_function<void(PasswordUnlockResult)> deliver) override {
        deliver(std::unexpected(sync::AccountErrorKind::WrongPassword{}));
    }
    void quick_unlock(std::string /*prompt*/,
                      std::move_only_function<void(QuickUnlockResult)> deliver) override {
        deliver(std::unexpected(QuickUnlockFailure{}));
    }
    bool quick_unlock_allowed() override { return false; }
    void forget_unlock_key() override {}
};

class LockedOnly final : public locked::LockedSession {
  public:
    void open(vault::VaultStore /*store*/, locked::UnlockMethod /*method*/) override {}
    bool vault_open() const override { return false; }
};

void WrongPasswordRefresh(benchmark::State& state) {
    QWidget window;
    RefusingUnlocker unlocker;
    LockedOnly session;
    locked::LockedView view(*context, window, unlocker, session, [] {});
    // Its own loop: the typing before each round is outside both timings.
    bench::PairedTiming timing;
    for (auto _ : state) {
        view.input()->setText(QStringLiteral("pässwörd"));
        timing.measured([&] {
            view.controller().on_password_entered();  // Checking, then Wrong
            view.controller().on_password_edited();   // back to Typing
        });
        if (view.controller().record().state.kind != locked::PasswordState::Kind::Typing) {
            state.SkipWithError("the round did not end in Typing");
            return;
        }
        timing.baseline([&] {
            locked::LockedView built(*context, window, unlocker, session, [] {});
            benchmark::DoNotOptimize(&built);
        });
        timing.next(state);
    }
    timing.report(state, "refresh", "build");
}
BENCHMARK(WrongPasswordRefresh)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::run_offscreen_benchmarks(argc, argv, context);
}
