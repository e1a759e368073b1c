// The shell's menus, each beside the plain Qt work it must keep up with, in the same run:
// - SessionNoticeUnchanged: a session notice with the vault still open, through the observers
//   the shell installs, beside the same notice to one empty observer (within 1.1x);
// - RebuildMenuBar: building and installing the menu bar, beside a Qt menu bar of the same four
//   menus and 19 connected entries made from constant texts (within 1.5x);
// - TrayRefresh: refreshing the tray menu after an update phase change, beside setting the same
//   texts and enabled states on its entries directly (within 1.3x).
//
// Its own main: a Qt application on the offscreen platform first.

#include <benchmark/benchmark.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "app/menu_bar.h"
#include "app/shell.h"
#include "app/tray.h"
#include "base/update_phase.h"
#include "bench_check.h"
#include "bench_vault.h"
#include "design/app_assets.h"
#include "framework/app_context.h"
#include "framework/application.h"
#include "qt_bench_main.h"
#include "session/session.h"

namespace {

using namespace vorlamen;

constexpr int notices_per_turn = 100;

// The same fields as `Session`, in a global of its own, for the baseline's notices.
struct PlainNotice {
    Session session;
};

void SessionNoticeUnchanged(benchmark::State& state) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / "vorlamen-shell-menus-bench";
    const vault::SecretBytes unlock_key(std::vector<std::uint8_t>(vault::key_bytes, 7));
    const vault::KeyView key(unlock_key.data(), vault::key_bytes);

    framework::AppContext context(*framework::Application::instance());
    install_session(context);
    shell::set_up_shell(context, true, {});
    open_session(context, bench::fresh_vault(dir / "vault.sqlite", key));
    const Session open = *context.globals().find<Session>();
    std::uint64_t plain_notices = 0;
    framework::Subscription empty =
        context.globals().observe<PlainNotice>([&](const PlainNotice&) { ++plain_notices; });

    bench::PairedTiming timing;
    for (auto _ : state) {
        timing.measured([&] {
            for (int i = 0; i < notices_per_turn; ++i) {
                context.globals().set(open);
            }
        });
        timing.baseline([&] {
            for (int i = 0; i < notices_per_turn; ++i) {
                context.globals().set(PlainNotice{open});
            }
        });
        timing.next(state);
    }
    timing.report(state, "shell", "empty_observer");
    benchmark::DoNotOptimize(plain_notices);
    lock_vault(context);
    std::filesystem::remove_all(dir);
}
BENCHMARK(SessionNoticeUnchanged)->UseManualTime()->Iterations(1000)->Unit(benchmark::kMicrosecond);

// A Qt menu bar of four menus and 19 connected entries made from constant texts.
std::unique_ptr<QMenuBar> plain_menu_bar(int& triggered) {
    static const std::array<std::vector<QString>, 4> menus = {{
        {QStringLiteral("About Vorlamen"), QStringLiteral("Check for Updates…"),
         QStringLiteral("Settings…"), QStringLiteral("Hide Vorlamen"),
         QStringLiteral("Hide Others"), QStringLiteral("Show All"),
         QStringLiteral("Quit Vorlamen\tCtrl+Q")},
        {QStringLiteral("Lock Vorlamen\tCtrl+L"), QStringLiteral("Sync Now"),
         QStringLiteral("Import…"), QStringLiteral("Export…"),
         QStringLiteral("Close Window\tCtrl+W")},
        {QStringLiteral("Undo"), QStringLiteral("Redo"), QStringLiteral("Cut"),
         QStringLiteral("Copy"), QStringLiteral("Paste"), QStringLiteral("Select All")},
        {QStringLiteral("Minimize")},
    }};
    static const std::array<QString, 4> titles = {QStringLiteral("Vorlamen"),
                                                  QStringLiteral("File"), QStringLiteral("Edit"),
                                                  QStringLiteral("Window")};
    auto bar = std::make_unique<QMenuBar>();
    for (std::size_t m = 0; m < menus.size(); ++m) {
        QMenu* menu = bar->addMenu(titles[m]);
        for (const QString& text : menus[m]) {
            QAction* entry = menu->addAction(text);
            QObject::connect(entry, &QAction::triggered, entry, [&triggered] { ++triggered; });
        }
    }
    return bar;
}

void RebuildMenuBar(benchmark::State& state) {
    framework::AppContext context(*framework::Application::instance());
    install_session(context);
    int triggered = 0;
    std::unique_ptr<QMenuBar> plain;
    bench::PairedTiming timing;
    for (auto _ : state) {
        timing.measured(
            [&] { shell::install_menu_bar(context, shell::build_menu_bar(true), true); });
        timing.baseline([&] { plain = plain_menu_bar(triggered); });
        timing.next(state);
    }
    timing.report(state, "shell", "plain_qt");
    benchmark::DoNotOptimize(triggered);
}
BENCHMARK(RebuildMenuBar)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);

void TrayRefresh(benchmark::State& state) {
    framework::AppContext context(*framework::Application::instance());
    install_session(context);
    auto channel = framework::make_channel<std::string>(framework::ChannelCapacity::Unbounded);
    auto made = shell::tray::make_tray(design::app_icon_png(), channel.sender);
    if (!made) {
        bench::fail("make_tray", made.error());
    }
    shell::tray::install_tray(context, std::move(*made));
    const shell::tray::Tray& tray = *context.globals().find<shell::tray::Tray>();
    std::vector<QAction*> entries;
    for (QAction* entry : tray.menu->actions()) {
        entries.push_back(entry);
    }
    const std::array<Updates, 2> phases = {Updates{UpdatePhase::Checking, {}},
                                           Updates{UpdatePhase::Failed, {}}};
    // What the refresh gives in each phase, for the baseline to set.
    std::array<std::vector<std::pair<QString, bool>>, 2> shown;
    for (std::size_t p = 0; p < phases.size(); ++p) {
        context.globals().set(phases[p]);
        shell::tray::build_tray_menu(context);
        for (QAction* entry : entries) {
            shown[p].emplace_back(entry->text(), entry->isEnabled());
        }
    }
    // The baseline's own menu of nine entries, as the tray's stands.
    QMenu plain;
    std::vector<QAction*> plain_entries;
    for (const auto& [text, on] : shown[0]) {
        plain_entries.push_back(plain.addAction(text));
        plain_entries.back()->setEnabled(on);
    }
    std::size_t turn = 0;
    bench::PairedTiming timing;
    for (auto _ : state) {
        ++turn;
        context.globals().set(phases[turn % phases.size()]);
        timing.measured([&] { shell::tray::build_tray_menu(context); });
        timing.baseline([&] {
            const auto& phase = shown[turn % phases.size()];
            for (std::size_t i = 0; i < plain_entries.size(); ++i) {
                plain_entries[i]->setText(phase[i].first);
                plain_entries[i]->setEnabled(phase[i].second);
            }
        });
        timing.next(state);
    }
    timing.report(state, "shell", "plain_qt");
}
BENCHMARK(TrayRefresh)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::run_with_application(argc, argv);
}
