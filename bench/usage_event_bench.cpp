// `record_usage` of an import, with a sink that drops the object, beside building the same
// ordered JSON object by hand and writing it out, timed in turns inside each iteration ("ratio" =
// ours / the hand-built event), a batch of events per turn so the clock reads stay small next to
// the work.

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

#include "account/usage_events.h"
#include "bench_check.h"
#include "paired_timing.h"

namespace {

using namespace vorlamen;

constexpr std::string_view install_id = "0f8e1c2a-3b4d-4e5f-8a9b-0c1d2e3f4a5b";

// Events per turn, and turns per run: one event takes a few microseconds.
constexpr int batch = 100;
constexpr benchmark::IterationCount turns = 1000;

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
    bench::time_in_turns(
        state, "record_usage",
        [&] {
            for (int i = 0; i < batch; ++i) {
                record_usage(event);
            }
        },
        "hand_built_event_dumped",
        [&] {
            for (int i = 0; i < batch; ++i) {
                nlohmann::ordered_json built = {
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
                benchmark::DoNotOptimize(built.dump());
            }
        });
    state.counters["delivered"] = static_cast<double>(delivered - before);
}
BENCHMARK(RecordUsageImported)->UseManualTime()->Iterations(bench::iterations(turns));

}  // namespace
