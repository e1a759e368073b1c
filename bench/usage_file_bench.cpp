// One recorded use with 10,000 items of 10 uses each, beside the same JSON built by hand with
// nlohmann, dumped and written with `write_file_replacing`.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "bench_check.h"
#include "paired_timing.h"
#include "platform/files.h"
#include "sync/account/account_service.h"
#include "sync/account/usage_counters.h"
#include "vault/base/item_id.h"

namespace vorlamen {
namespace {

constexpr std::size_t items = 10'000;

// Writes `n` into the first 8 bytes, lowest byte first, and leaves the rest zero: 258 gives 2, 1,
// 0 and so on. Different numbers give different ids, so the map below ends up with exactly `items`
// entries.
vault::ItemId id_of(std::size_t n) {
    std::array<std::uint8_t, vault::item_id_bytes> bytes{};
    for (std::size_t i = 0; i < 8; ++i) {
        bytes[i] = static_cast<std::uint8_t>(n >> (8 * i));
    }
    return vault::ItemId(bytes);
}

void BM_AddItemUse(benchmark::State& state) {
    // The process id keeps runs going on at the same time out of each other's files.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("usage_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    sync::UsageCounters counters;
    for (std::size_t n = 0; n < items; ++n) {
        std::vector<std::int64_t>& times = counters[id_of(n).bytes()];
        for (std::int64_t t = 0; t < 10; ++t) {
            times.push_back(1'800'000'000'000 + t);
        }
    }
    // Has to be written before the service is created, which is expected to load it; the count
    // check below depends on that.
    bench::check(sync::write_usage_file(dir / "usage.json", counters), "write_usage_file");
    auto base = vault::parse_url("http://127.0.0.1:9/");
    bench::check(base, "parse_url");
    auto api = sync::ApiClient::create(*base, std::nullopt);
    bench::check(api, "ApiClient::create");
    auto service =
        sync::AccountService::create(sync::AccountServiceParts{*api, dir, nullptr, nullptr});
    bench::check(service, "AccountService::create");
    // A service that started without these items would write a much smaller file, and the ratio
    // would compare unequal work.
    if (service.value()->usage_counters().size() != items) {
        bench::fail("the service", "did not read the usage file");
    }
    const std::filesystem::path by_hand = dir / "by_hand.json";
    bench::PairedTiming timing;
    // Later than every seeded time, the last of which is 1,800,000,000,009, and raised before each
    // call, so each use is newer than the one before.
    std::int64_t now = 1'900'000'000'000;
    for (auto _ : state) {
        // Item 7 is among the seeded ones, so the number of items stays at 10,000 however many
        // iterations run.
        timing.measured(
            [&] { bench::check((*service)->add_item_use(id_of(7), ++now), "add_item_use"); });
        // Writes the seeded counters again each time, to a file of its own so the service's stays
        // untouched. Turning the ids into text, building the object and dumping it are all part of
        // the baseline.
        timing.baseline([&] {
            nlohmann::json object = nlohmann::json::object();
            for (const auto& [id, times] : counters) {
                object[vault::ItemId(id).to_string()] = times;
            }
            bench::check(platform::write_file_replacing(by_hand, object.dump()),
                         "write_file_replacing");
        });
        timing.next(state);
    }
    timing.report(state, "add_item_use", "by_hand");
    // Mean microseconds per recorded use: 0.02 s measured over 4 iterations gives 5,000.
    state.counters["add_item_use_us_per_use"] =
        timing.measured_seconds() * 1e6 / static_cast<double>(state.iterations());
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_AddItemUse)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vorlamen
