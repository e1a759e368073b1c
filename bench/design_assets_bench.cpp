// The asset source's lookups, each beside the plain construct it replaces:
// - LoadIcons: AppAssets::load of the 64 program icons (each rewritten once, then shared), beside
//   copying the same stored bytes into a std::string and one find pass over it (target: within
//   2x);
// - LoadFlagsAndBrands: load of the 245 flag paths (mixed case) and the 10 card-brand paths,
//   beside a std::unordered_map<std::string, QByteArray> lookup of the same paths (target:
//   within 1.5x).
// Each pair is timed in turns ("ratio" = ours / the plain construct).
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench_check.h"
#include "design/app_assets.h"
#include "design/regions.h"
#include "paired_timing.h"

namespace {

using namespace vorlamen;

std::vector<std::string> icon_paths() {
    std::vector<std::string> paths;
    for (const std::string& path : design::app_assets().list("icons/")) {
        if (!path.ends_with("-filled.svg") && !path.ends_with("-bold.svg")) {
            paths.push_back(path);
        }
    }
    if (paths.size() != 64) {
        bench::fail("listing the icons", std::to_string(paths.size()) + " icons");
    }
    return paths;
}

std::vector<std::string> flag_and_brand_paths() {
    std::vector<std::string> paths;
    bool lower = false;
    for (std::string_view code : design::region_codes) {
        std::string path = "flags/" + std::string(code) + ".png";
        if (lower) {
            path[6] = static_cast<char>(path[6] - 'A' + 'a');
        }
        lower = !lower;
        paths.push_back(path);
    }
    for (const std::string& path : design::app_assets().list("card-brands/")) {
        paths.push_back(path);
    }
    return paths;
}

void BM_LoadIcons(benchmark::State& state) {
    const auto paths = icon_paths();
    std::vector<QByteArray> stored;
    for (const std::string& path : paths) {
        stored.push_back(design::builtin_resource(path));
    }
    bench::time_in_turns(
        state, "load",
        [&] {
            for (const std::string& path : paths) {
                auto loaded = design::app_assets().load(path);
                benchmark::DoNotOptimize(loaded);
            }
        },
        "copy_and_find",
        [&] {
            for (const QByteArray& bytes : stored) {
                std::string copy(bytes.constData(), static_cast<std::size_t>(bytes.size()));
                benchmark::DoNotOptimize(copy.find(R"(stroke-width="2")"));
                benchmark::DoNotOptimize(copy);
            }
        });
    state.SetItemsProcessed(state.iterations() * static_cast<long>(paths.size()));
}
BENCHMARK(BM_LoadIcons)->UseManualTime();

void BM_LoadFlagsAndBrands(benchmark::State& state) {
    const auto paths = flag_and_brand_paths();
    std::unordered_map<std::string, QByteArray> table;
    for (const std::string& path : paths) {
        table.emplace(path, **design::app_assets().load(path));
    }
    bench::time_in_turns(
        state, "load",
        [&] {
            for (const std::string& path : paths) {
                auto loaded = design::app_assets().load(path);
                benchmark::DoNotOptimize(loaded);
            }
        },
        "map_lookup",
        [&] {
            for (const std::string& path : paths) {
                auto found = table.find(path);
                benchmark::DoNotOptimize(found->second);
            }
        });
    state.SetItemsProcessed(state.iterations() * static_cast<long>(paths.size()));
}
BENCHMARK(BM_LoadFlagsAndBrands)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
