// A selection move in the move view with 50 targets (the Down key, then the paint it causes)
// beside repainting the whole view. Target: at most 0.5x.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

#include <memory>
#include <string>

#include "base/actions/bindings.h"
#include "bench_offscreen.h"
#include "command/details/move_to/move_to_space_view.h"
#include "framework/key_context.h"
#include "paired_timing.h"

namespace {

using namespace vorlamen;
using command::details::move_to::MoveEvent;
using command::details::move_to::MoveTarget;
using command::details::move_to::MoveToSpace;
using command::details::move_to::MoveToSpaceController;
using command::details::move_to::MoveToSpaceView;

// Sends real key events to a shown view and times them up to the finished paint, with a forced
// repaint of the same view as the baseline. The pointer starts null and is handed to the offscreen
// runner by main; it must be set before a benchmark runs, since both the keymap and the view are
// reached through it.
framework::AppContext* context = nullptr;

constexpr int target_count = 50;

// Gives one target without a space id, then spaces 1 to 49, 50 in all.
MoveToSpace fifty_targets() {
    MoveToSpace state;
    state.item_ids = {vault::new_item_id()};
    state.title = "Home Wi-Fi";
    state.targets.push_back({std::nullopt, "My items", std::nullopt});
    for (int i = 1; i < target_count; ++i) {
        // Zeroed, then told apart by the first byte alone, so ids stay distinct only up to i =
        // 255.
        vault::IdBytes id{};
        id[0] = static_cast<std::uint8_t>(i);
        state.targets.push_back({std::uint32_t(i), QString("Space %1").arg(i), id});
    }
    return state;
}

// The view inside a widget of the command window's key context, shown and painted once.
struct ShownView {
    // Declared before view, because the view is constructed with &host as its parent; Qt then
    // deletes the view along with the host.
    QWidget host;
    MoveToSpaceView* view;
    ShownView()
        : view(new MoveToSpaceView(
              *context, MoveToSpaceController(fifty_targets(), {}), [](const MoveEvent&) {}, {},
              &host)) {
        framework::set_key_context(&host, "CommandWindow");
        host.resize(800, 540);
        view->resize(800, 540);
        // Shown after the view is its child, so both appear together, and the events are run here
        // to keep the first paint out of the timing.
        host.show();
        QCoreApplication::processEvents();
    }
};

void SelectionMove(benchmark::State& state) {
    if (!context->keymap().install(default_key_bindings())) {
        state.SkipWithError("keymap");
        return;
    }
    ShownView shown;
    shown.view->setFocus();
    bench::PairedTiming timing;
    for (auto _ : state) {
        const std::size_t before = shown.view->controller().state().selected;
        // sendEvent delivers the key at once, while the repaint it asks for waits in the queue
        // until processEvents.
        timing.measured([&] {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
            QCoreApplication::sendEvent(shown.view, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
            QCoreApplication::sendEvent(shown.view, &release);
            QCoreApplication::processEvents();
        });
        // The selection wraps, so the loop can run past 50 iterations: from 49 it goes to (49 + 1)
        // % 50 = 0.
        if (shown.view->controller().state().selected != (before + 1) % target_count) {
            state.SkipWithError("the selection did not move");
            return;
        }
        timing.baseline([&] {
            // update() only schedules a paint of the whole widget; processEvents carries it out
            // within the timed part.
            shown.view->update();
            QCoreApplication::processEvents();
        });
        timing.next(state);
    }
    timing.report(state, "selection_move", "repaint_view");
}
BENCHMARK(SelectionMove)->Unit(benchmark::kMicrosecond)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    return bench::run_offscreen_benchmarks(argc, argv, context);
}
