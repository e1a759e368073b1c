// Building the translation backend from synthetic tables of the built-in size (both JSON texts
// read into owned tables, both packed tables into borrowing ones) beside nlohmann/json parsing
// the two JSON texts, timed in turns inside each iteration ("ratio" = the build / the parse).

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "i18n_tables.h"
#include "paired_timing.h"

namespace {

using namespace vorlamen;

const bench::SyntheticTables& tables() {
    static const bench::SyntheticTables instance = bench::make_synthetic_tables();
    return instance;
}

void BuildBackend(benchmark::State& state) {
    const auto sources = tables().sources();
    bench::time_in_turns(
        state, "build_backend",
        [&] {
            i18n::TranslationBackend backend = i18n::build_translation_backend(sources);
            benchmark::DoNotOptimize(backend);
        },
        "parse_both_json",
        [&] {
            auto en = nlohmann::json::parse(tables().en_json, nullptr, false);
            auto pt = nlohmann::json::parse(tables().pt_json, nullptr, false);
            benchmark::DoNotOptimize(en);
            benchmark::DoNotOptimize(pt);
        });
}
BENCHMARK(BuildBackend)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
