// 10,000 item saves on a worker thread into the session's vault, whose change listener signals
// the main thread, each batch followed by the main thread's drain into notices; beside the same
// saves into a store with no listener (target: within 1.05x). The notices delivered are counted.
// The baseline is our own store's save, which vault_store_save_bench holds against raw SQLite.
// Every commit waits on the disk, whose pace drifts by more than the listener costs, so the two
// sides take turns in small batches, each turn's order swapped, rather than 10,000 saves apiece.
//
// Its own main: a Qt application on the offscreen platform first.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "base/globals/globals.h"
#include "bench_check.h"
#include "bench_vault.h"
#include "framework/app_context.h"
#include "framework/application.h"
#include "session/session.h"
#include "vault/store/items.h"

namespace {

using namespace vorlamen;

constexpr int writes = 10000;
constexpr int batch = 250;

vault::Item note(int index) {
    vault::Item item;
    item.id = vault::new_item_id();
    item.title = vault::SecretString("note " + std::to_string(index));
    item.created_at = item.updated_at = 1700000000000;
    return item;
}

void save_batch(vault::VaultStore& store, int first) {
    for (int i = first; i < first + batch; ++i) {
        bench::check(vault::save_item(store, note(i)), "save_item");
    }
}

void SessionWritesWithNotices(benchmark::State& state) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / "vorlamen-session-bench";
    const vault::SecretBytes unlock_key(std::vector<std::uint8_t>(vault::key_bytes, 7));
    const vault::KeyView key(unlock_key.data(), vault::key_bytes);

    framework::AppContext context(*framework::Application::instance());
    install_start_up_globals(context);
    install_session(context);
    std::uint64_t notices = 0;
    framework::Subscription counted =
        context.globals().observe<Session>([&](const Session&) { ++notices; });
    open_session(context, bench::fresh_vault(dir / "session.sqlite", key));
    vault::VaultStore plain = bench::fresh_vault(dir / "plain.sqlite", key);
    const std::uint64_t opened = notices;

    bench::PairedTiming timing;
    const auto session_batch = [&](int first) {
        timing.measured([&] {
            std::thread worker([vault = context.globals().find<Session>()->vault, first] {
                auto guard = vault->lock();
                if (!guard) {
                    bench::fail("the session's vault", "closed");
                }
                save_batch(guard->store(), first);
            });
            worker.join();
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        });
    };
    const auto plain_batch = [&](int first) {
        timing.baseline([&] {
            std::thread worker([&] { save_batch(plain, first); });
            worker.join();
        });
    };
    for (auto _ : state) {
        for (int first = 0; first < writes; first += batch) {
            if ((first / batch) % 2 == 0) {
                session_batch(first);
                plain_batch(first);
            } else {
                plain_batch(first);
                session_batch(first);
            }
        }
        timing.next(state);
    }
    timing.report(state, "session", "plain");
    state.counters["notices"] = static_cast<double>(notices - opened);
    lock_vault(context);
    std::filesystem::remove_all(dir);
}
// Each iteration commits 20,000 times.
BENCHMARK(SessionWritesWithNotices)
    ->UseManualTime()
    ->Iterations(bench::iterations(3))
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    framework::Application app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
