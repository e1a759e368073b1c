// A sensitive copy to the clipboard on the offscreen platform (copy_to_clipboard: the six formats
// in one write, the ownership check and the clear scheduled for 90 s later with its keyed hash)
// beside a bare QClipboard::setMimeData of the same six formats. Target: within 1.2x. The fake
// scheduler runs the scheduled clears between iterations, outside the timing, so they do not
// pile up. The same copy with clearing turned off shows what the scheduled clear costs.
//
// Its own main: a Qt application on the offscreen platform first.

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QString>

#include <memory>

#include "base/globals/globals.h"
#include "bench_vault.h"
#include "framework/app_context.h"
#include "framework/application.h"
#include "framework/testing/fake_scheduler.h"
#include "qt_bench_main.h"
#include "session/clipboard.h"

namespace {

using namespace vorlamen;

constexpr char secret[] = "correct horse battery staple 42";

// state.range(0): whether the copy schedules its clear.
void SensitiveCopy(benchmark::State& state) {
    framework::testing::FakeScheduler scheduler;
    framework::AppContext context(*framework::Application::instance(), scheduler);
    install_start_up_globals(context);
    context.globals().set(ClearClipboard{state.range(0) != 0});
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QByteArray bytes(secret);

    bench::PairedTiming timing;
    for (auto _ : state) {
        bool copied = false;
        timing.measured([&] {
            copied = copy_to_clipboard(context, vault::SecretString(secret), true).has_value();
        });
        if (!copied) {
            state.SkipWithError("copy_to_clipboard was refused");
            return;
        }
        timing.baseline([&] {
            auto data = std::make_unique<QMimeData>();
            data->setData(QStringLiteral("text/plain"), bytes);
            data->setData(QStringLiteral("text/plain;charset=utf-8"), bytes);
            data->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
            data->setData(QStringLiteral("ExcludeClipboardContentFromMonitorProcessing"),
                          QByteArray(4, '\0'));
            data->setData(QStringLiteral("CanIncludeInClipboardHistory"), QByteArray(4, '\0'));
            data->setData(QStringLiteral("CanUploadToCloudClipboard"), QByteArray(4, '\0'));
            clipboard->setMimeData(data.release(), QClipboard::Clipboard);
        });
        timing.next(state);
        scheduler.advance(clipboard_clear_delay);
    }
    timing.report(state, "copy", "set_mime_data");
}
// Many short iterations: a shared machine's pauses then fall on both sides alike.
BENCHMARK(SensitiveCopy)
    ->ArgName("clearing")
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Iterations(200000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::run_with_application(argc, argv);
}
