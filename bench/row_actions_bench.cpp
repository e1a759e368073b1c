// The strip under the list, offscreen: an unchanged refresh and a move to another login beside
// building the strip's widgets afresh.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench_offscreen.h"
#include "command/command_window.h"
#include "command/details/fill_actions.h"
#include "command/entries/testing/plain_entries.h"
#include "command/list/list_selection.h"
#include "command/row_actions/row_action_strip.h"
#include "command/row_actions/row_actions.h"
#include "paired_timing.h"

namespace vorlamen {
namespace {

// Each benchmark builds a Fixture and one long-lived strip, then times two sides per iteration:
// giving that strip a state, and constructing a strip that gets the same state. Both sides call
// row_actions inside the timed part, so its cost is in both figures. main hands context to the
// runner, and it must point at a live AppContext before a benchmark body runs, since Fixture and
// the strips dereference it.
framework::AppContext* context = nullptr;

struct Fixture {
    command::CommandWindow window;
    command::StripSources sources;

    Fixture() {
        std::vector<command::testing::PlainEntry> plain;
        for (int i = 0; i < 100; ++i) {
            plain.push_back(command::testing::plain_entry("Login " + std::to_string(i)));
            plain.back().urls = {"https://site" + std::to_string(i) + ".example/"};
        }
        window.entries = command::testing::entry_list_of(plain);
        window.refresh_entries(*context);
        // The selection is a row of the rebuilt list, not an entry index, so it is looked up once
        // the entries are in place.
        window.selected_index = command::first_entry_row(*window.rebuild());
        // The callback keeps this fixture's address: a copied or moved Fixture would still read
        // the first one's window.
        sources.fill_action = [this](std::size_t entry_index) {
            return command::details::fill_actions_for_item(window, *context, entry_index);
        };
        sources.offers_item_action = [](const command::ListEntry&) { return true; };
        sources.toggle_archive_keys = {"Ctrl", "Shift", "A"};
        sources.delete_keys = {"Del"};
        sources.open_actions_keys = {"Ctrl", "K"};
    }
};

void BM_UnchangedRefresh(benchmark::State& state) {
    Fixture fixture;
    command::RowActionStrip strip(context->globals(), {}, nullptr);
    strip.set_state(command::row_actions(fixture.window, fixture.sources));
    // Read after the first set_state, so the initial build is not counted and a later rise can
    // only come from the timed refreshes.
    const int builds = strip.builds();
    bench::PairedTiming timing;
    for (auto _ : state) {
        timing.measured(
            [&] { strip.set_state(command::row_actions(fixture.window, fixture.sources)); });
        timing.baseline([&] {
            // Created and destroyed inside the lambda, so the baseline covers teardown as well as
            // building.
            command::RowActionStrip fresh(context->globals(), {}, nullptr);
            fresh.set_state(command::row_actions(fixture.window, fixture.sources));
        });
        timing.next(state);
    }
    if (strip.builds() != builds) {
        bench::fail("an unchanged refresh", "made the widgets again");
    }
    timing.report(state, "refresh", "build");
}
BENCHMARK(BM_UnchangedRefresh)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_MoveToAnotherLogin(benchmark::State& state) {
    Fixture fixture;
    command::RowActionStrip strip(context->globals(), {}, nullptr);
    strip.set_state(command::row_actions(fixture.window, fixture.sources));
    const std::size_t first = fixture.window.selected_index;
    bench::PairedTiming timing;
    std::size_t step = 0;
    for (auto _ : state) {
        timing.measured([&] {
            // step rises before the modulo, so the turns select first + 1, first, first + 1 and so
            // on. The strip starts on first, so even the opening turn is a real move.
            fixture.window.selected_index = first + (++step % 2);
            strip.set_state(command::row_actions(fixture.window, fixture.sources));
        });
        timing.baseline([&] {
            command::RowActionStrip fresh(context->globals(), {}, nullptr);
            fresh.set_state(command::row_actions(fixture.window, fixture.sources));
        });
        timing.next(state);
    }
    // Checks the state left by the last turn only.
    if (!strip.state().fill_entry) {
        bench::fail("the move", "left no entry to fill");
    }
    timing.report(state, "move", "build");
}
BENCHMARK(BM_MoveToAnotherLogin)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vorlamen

int main(int argc, char** argv) {
    return vorlamen::bench::run_offscreen_benchmarks(argc, argv, vorlamen::context);
}
