// Opening the session on a warm vault of 10,000 items with no key item to convert (open_session:
// the conversion's listing, the change listener, the change count, the lock-and-release of the
// vault and the observers' notice) beside list_items(Live) on the same vault, each on a store
// freshly unlocked so that both start with an empty item cache. Target: within 1.1x. The
// baseline is our own store's listing, which vault_store_list_bench holds against raw SQLite
// and libsodium.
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
#include "stocked_vault.h"
#include "vault/store/items.h"

namespace {

using namespace vorlamen;

constexpr std::size_t item_count = 10000;

void OpenSession(benchmark::State& state) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / "vorlamen-open-session-bench";
    const std::filesystem::path path = dir / "vault.sqlite";
    const bench::SyncAccount account;
    (void)bench::stocked_copy(account, path, item_count);

    framework::testing::FakeScheduler scheduler;
    framework::AppContext context(*framework::Application::instance(), scheduler);
    install_start_up_globals(context);
    install_session(context);
    {
        // Warm: the file's pages in the page cache, as after any earlier unlock.
        vault::VaultStore warm = bench::reopened_vault(account, path);
        bench::check(vault::list_items(warm, vault::ItemFilter::Live), "list_items");
    }

    bench::PairedTiming timing;
    for (auto _ : state) {
        vault::VaultStore session_store = bench::reopened_vault(account, path);
        timing.measured([&] { open_session(context, std::move(session_store)); });
        if (context.globals().find<Session>()->vault == nullptr) {
            state.SkipWithError("open_session left the session locked");
            return;
        }
        lock_vault(context);

        vault::VaultStore listed_store = bench::reopened_vault(account, path);
        bool listed = false;
        timing.baseline([&] {
            auto items = vault::list_items(listed_store, vault::ItemFilter::Live);
            listed = items && items->size() == item_count;
            benchmark::DoNotOptimize(items);
        });
        if (!listed) {
            state.SkipWithError("list_items did not list every item");
            return;
        }
        timing.next(state);
    }
    timing.report(state, "open_session", "list_items");
    std::filesystem::remove_all(dir);
}
BENCHMARK(OpenSession)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::run_with_application(argc, argv);
}
