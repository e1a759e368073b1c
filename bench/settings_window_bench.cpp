// The settings window on the offscreen platform, each timed in turns beside its reference
// ("ratio" = ours / reference):
// - OpenOnNamedPage: opening the window on "security" and closing it, beside the same cards,
//   rows, switches and labels, with the page's own texts, built straight from the design
//   components in a window of the same size (BareSecurityWidgets). At most 1.5x.
// - SwitchChangeSaved: "Clear what was copied" switched through load, set, save and apply,
//   beside the replacing write of the same settings bytes (BareReplacingWrite). At most 1.3x.
// - RedrawUnchanged: a notification that changes nothing, beside OpenOnNamedPage. At most
//   0.05x: pages refresh instead of being rebuilt.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <filesystem>
#include <string>

#include "base/prefs/prefs.h"
#include "bench_offscreen.h"
#include "design/kit/theme_set.h"
#include "design/switch.h"
#include "design/tracked_text.h"
#include "platform/files.h"
#include "session/session.h"
#include "settings/window/settings_window.h"

namespace {

using namespace vorlamen;

framework::AppContext* context = nullptr;

void settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents();
}

// A data folder of its own, so that the window's settings and autostart entry stay in it.
const std::filesystem::path& data_folder() {
    static const std::filesystem::path folder = [] {
        char pattern[] = "/tmp/settings-bench-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        const std::filesystem::path path = made != nullptr ? made : "/tmp";
        ::setenv("VORLAMEN_APP_DATA_DIR", path.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (path / "config").c_str(), 1);
        return path;
    }();
    return folder;
}

settings::SettingsWindow* open_security() {
    (void)data_folder();
    if (context->globals().find<Session>() == nullptr) {
        install_session(*context);
    }
    settings::open_settings_page(*context, nullptr, "security");
    return context->globals().find<settings::OpenSettingsView>()->view.data();
}

void open_and_close() {
    settings::SettingsWindow* window = open_security();
    benchmark::DoNotOptimize(window);
    delete window;
    settle();
}

design::TextStyle style(int size, int weight, const char* color) {
    return {.family = QStringLiteral("Rubik"),
            .size_px = size,
            .weight = weight,
            .line_height = 20,
            .color = design::kit::kit_color(context->globals(), color)};
}

// The security page's widgets without the window: two cards of titled rows with their hints
// (the page's English texts, so the same hints wrap), three switches and the lock-after label,
// under a navigation of seven labels.
void bare_security_widgets() {
    auto* window = new QWidget;
    window->resize(955, 827);
    auto* columns = new QHBoxLayout(window);
    auto* navigation = new QVBoxLayout;
    for (const char* label :
         {"General", "AutoFill", "Security", "Account", "Space", "Devices", "About"}) {
        navigation->addWidget(new design::TextLabel(label, style(14, 400, "foreground")));
    }
    columns->addLayout(navigation);
    auto* page = new QVBoxLayout;
    page->addWidget(new design::TextLabel("Security", style(24, 700, "foreground")));
    const char* rows[][2] = {
        {"When the computer is idle",
         "Vorlamen locks after this long with no keyboard or mouse. The master password opens it."},
        {"When the computer locks", "Also when it goes to sleep or you switch users."},
        {"Clear what was copied", "Passwords and codes leave the clipboard after 90 seconds."},
        {"Look for leaked passwords",
         "Compares only a scrambled piece of each password with known breaches. No password leaves "
         "this computer."},
    };
    const char* cards[] = {"Auto-lock", "Protection"};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        if (i % 2 == 0) {
            page->addWidget(
                new design::TextLabel(cards[i / 2], style(12, 500, "muted.foreground")));
        }
        auto* row = new QHBoxLayout;
        auto* texts = new QVBoxLayout;
        texts->addWidget(new design::TextLabel(rows[i][0], style(14, 500, "foreground")));
        texts->addWidget(new design::TextLabel(rows[i][1], style(14, 400, "muted.foreground")));
        row->addLayout(texts, 1);
        if (i == 0) {
            row->addWidget(new design::TextLabel("1 hour", style(14, 500, "foreground")));
        } else {
            row->addWidget(new design::SwitchView(
                context->globals(), {[](bool) {}, rows[i][0], "switch", true, false}));
        }
        page->addLayout(row);
    }
    page->addStretch(1);
    columns->addLayout(page, 1);
    window->show();
    benchmark::DoNotOptimize(window);
    delete window;
    settle();
}

void OpenOnNamedPage(benchmark::State& state) {
    open_and_close();
    bench::time_in_turns(state, "open", open_and_close, "bare_widgets", bare_security_widgets);
}
BENCHMARK(OpenOnNamedPage)->UseManualTime()->Unit(benchmark::kMicrosecond);

void SwitchChangeSaved(benchmark::State& state) {
    settings::SettingsWindow* window = open_security();
    settle();
    const std::filesystem::path file = settings_path(data_folder());
    bool on = false;
    std::string bytes = format_prefs(load_prefs(file));
    bench::time_in_turns(
        state, "toggle",
        [&] {
            window->toggle_setting(settings::SwitchSetting::ClearClipboard, on);
            on = !on;
        },
        "replacing_write",
        [&] {
            if (!platform::write_file_replacing(file, bytes)) {
                state.SkipWithError("the replacing write failed");
            }
        });
    delete window;
    settle();
}
BENCHMARK(SwitchChangeSaved)->UseManualTime()->Unit(benchmark::kMicrosecond);

void RedrawUnchanged(benchmark::State& state) {
    open_and_close();
    settings::SettingsWindow* window = open_security();
    settle();
    bench::time_in_turns(
        state, "refresh", [&] { window->refresh(); }, "open",
        [&] {
            // The reference opens another window while this one stays: close it first.
            delete window;
            settle();
            open_and_close();
            window = open_security();
            settle();
        });
    delete window;
    settle();
}
// Fixed iterations: the refresh takes microseconds, so growing them until it fills the minimum
// time would reopen the window for most of an hour.
BENCHMARK(RedrawUnchanged)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(bench::iterations(300));

}  // namespace

int main(int argc, char** argv) {
    return bench::run_offscreen_benchmarks(argc, argv, context);
}
