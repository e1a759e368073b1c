// Loading `settings.json` (a full record) beside reading the same file and parsing it with
// nlohmann/json, timed in turns inside each iteration ("ratio" = the load / the read and parse).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "base/prefs/prefs.h"
#include "bench_check.h"
#include "paired_timing.h"

namespace {

using namespace vorlamen;

const std::filesystem::path& settings_file() {
    static const std::filesystem::path path = [] {
        char pattern[] = "/tmp/vorlamen-prefs-bench-XXXXXX";
        const std::filesystem::path dir = ::mkdtemp(pattern);
        Prefs prefs;
        prefs.language = "pt-BR";
        prefs.install_id = vault::ItemId(std::array<std::uint8_t, 16>{1, 2, 3, 4, 5});
        prefs.pinned = true;
        const auto path = settings_path(dir);
        bench::check(save_prefs(prefs, path), "saving the settings");
        return path;
    }();
    return path;
}

void LoadPrefs(benchmark::State& state) {
    const auto& path = settings_file();
    bench::time_in_turns(
        state, "load_prefs", [&] { benchmark::DoNotOptimize(load_prefs(path)); }, "read_and_parse",
        [&] {
            std::ifstream in(path, std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
            auto json = nlohmann::json::parse(text, nullptr, false);
            benchmark::DoNotOptimize(json);
        });
}
BENCHMARK(LoadPrefs)->UseManualTime();

}  // namespace
