// One tick of the pending-change poll with 10,000 pending rows and nothing due (the count equals
// the one the last round reported and the state is Synced, so no round starts), driven by the
// fake scheduler, beside count_pending under the vault's lock. Target: within 1.1x. The baseline
// is our own store's count: what is measured is the poll around it.
//
// Its own main: a Qt application on the offscreen platform first.

#include <benchmark/benchmark.h>

#include <filesystem>

#include "base/globals/globals.h"
#include "bench_check.h"
#include "bench_vault.h"
#include "framework/app_context.h"
#include "framework/application.h"
#include "framework/testing/fake_scheduler.h"
#include "qt_bench_main.h"
#include "session/session.h"
#include "session/sync/sync_state.h"
#include "session/sync/sync_triggers.h"
#include "stocked_vault.h"
#include "vault/store/pending.h"

namespace {

using namespace vorlamen;

constexpr std::size_t pending_count = 10000;

void PollPendingChanges(benchmark::State& state) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / "vorlamen-sync-poll-bench";
    const bench::SyncAccount account;

    framework::testing::FakeScheduler scheduler;
    framework::AppContext context(*framework::Application::instance(), scheduler);
    install_start_up_globals(context);
    install_session(context);
    open_session(context, bench::stocked_copy(account, dir / "vault.sqlite", pending_count));
    const std::shared_ptr<sync::SharedVault> vault = context.globals().find<Session>()->vault;
    {
        auto guard = bench::must(vault->lock(), "lock");
        if (bench::must(vault::count_pending(guard.store()), "count_pending") != pending_count) {
            bench::fail("count_pending", "not one pending row an item");
        }
    }
    syncing::Syncing synced;
    synced.state = syncing::SyncState::Synced;
    synced.status.state = syncing::SyncState::Synced;
    synced.status.pending_count = pending_count;
    context.globals().set(std::move(synced));
    framework::ForegroundTask poll = syncing::poll_pending_changes(context);

    bench::PairedTiming timing;
    for (auto _ : state) {
        timing.measured([&] { scheduler.advance(syncing::pending_poll_period); });
        if (syncing::syncing_global(context).run != syncing::RunState::Idle) {
            state.SkipWithError("the poll started a round");
            return;
        }
        bool counted = false;
        timing.baseline([&] {
            auto guard = vault->lock();
            if (guard) {
                auto pending = vault::count_pending(guard->store());
                counted = pending && *pending == pending_count;
            }
        });
        if (!counted) {
            state.SkipWithError("count_pending failed");
            return;
        }
        timing.next(state);
    }
    timing.report(state, "tick", "count_pending");
    lock_vault(context);
    std::filesystem::remove_all(dir);
}
BENCHMARK(PollPendingChanges)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::run_with_application(argc, argv);
}
