// `record_usage` of an import, with a sink that drops the object, beside building the same
// ordered JSON object by hand and writing it out.

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

#include "account/usage_events.h"
#include "bench_check.h"

namespace {

using namespace vorlamen;

constexpr std::string_view install_id = "0f8e1c2a-3b4d-4e5f-8a9b-0c1d2e3f4a5b";

std::uint64_t delivered = 0;

void install_dropping_sink() {
    static const bool installed = [] {
        const bool done = install_usage_sink(UsageSink{
            [](nlohmann::ordered_json event) { benchmark::DoNotOptimize(event), ++delivered; },
            std::string(install_id)});
        if (!done) {
            bench::fail("installing the sink", "one was there");
        }
        set_usage_events_enabled(true);
        return done;
    }();
    (void)installed;
}

void RecordUsageImported(benchmark::State& state) {
    install_dropping_sink();
    const UsageEvent event{UsageEventKind::Imported, 1, 1001};
    const std::uint64_t before = delivered;
    for (auto _ : state) {
        record_usage(event);
    }
    state.counters["delivered"] = static_cast<double>(delivered - before);
}
BENCHMARK(RecordUsageImported);

void HandBuiltEventDumped(benchmark::State& state) {
    for (auto _ : state) {
        nlohmann::ordered_json event = {
            {"install_id", install_id},
            {"event", "imported"},
            {"properties",
             {{"app_version", "0.9.0"},
              {"channel", "stable"},
              {"os", "linux"},
              {"arch", "x86_64"},
              {"locale", "en"},
              {"from", "bitwarden"},
              {"items", "1000+"}}},
        };
        benchmark::DoNotOptimize(event.dump());
    }
}
BENCHMARK(HandBuiltEventDumped);

}  // namespace
