// Translation lookups over synthetic tables of the built-in size (1,891 keys per locale), each
// beside the plain standard-library work it has to keep up with: a hit under "pt-BR" and a
// fallback through "pt" to "en" beside two `unordered_map` finds, and a text with one value
// filled in beside a find, a copy and one `std::string::replace`. Each pair is timed in turns
// inside every iteration ("ratio" = ours / the standard-library work), a batch of lookups per turn
// so the clock reads stay small next to the work.

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>

#include "base/i18n/json_tables.h"
#include "base/i18n/translate.h"
#include "bench_check.h"
#include "i18n_tables.h"
#include "paired_timing.h"

namespace {

using namespace vorlamen;

// Lookups per turn, and turns per run: one lookup takes well under a microsecond.
constexpr int batch = 1000;
constexpr benchmark::IterationCount turns = 2000;

struct Fixture {
    bench::SyntheticTables tables = bench::make_synthetic_tables();
    i18n::TranslationBackend backend = i18n::build_translation_backend(tables.sources());
    std::unordered_map<std::string, std::unordered_map<std::string, std::string>> plain;
    std::string hit_key = bench::synthetic_key(1234);
    std::string value_key = bench::synthetic_key(1230);

    Fixture() {
        for (const auto& source : tables.sources()) {
            auto pairs = i18n::read_json_tables(source.json);
            for (auto& [key, value] : pairs.value()) {
                plain[std::string(source.locale)][key] = value;
            }
        }
        // A figure of a lookup that took another path would measure the wrong thing.
        if (i18n::translate_with(backend, "pt-BR", hit_key) != plain["pt-BR"][hit_key] ||
            i18n::translate_with(backend, "pt-BR", bench::missing_in_portuguese) !=
                plain["en"][bench::missing_in_portuguese]) {
            bench::fail("the synthetic tables", "a lookup gave another text");
        }
        // The JSON tables answer alone, so the lookups above never fell through to the packed.
        auto json_only = tables.sources();
        for (auto& source : json_only) {
            source.packed = {};
        }
        if (i18n::translate_with(i18n::build_translation_backend(json_only), "pt-BR", hit_key) !=
            plain["pt-BR"][hit_key]) {
            bench::fail("the synthetic tables", "the JSON tables do not read");
        }
    }
};

Fixture& fixture() {
    static Fixture instance;
    return instance;
}

void TranslateHit(benchmark::State& state) {
    Fixture& f = fixture();
    bench::time_in_turns(
        state, "translate",
        [&] {
            for (int i = 0; i < batch; ++i) {
                benchmark::DoNotOptimize(i18n::translate_with(f.backend, "pt-BR", f.hit_key));
            }
        },
        "two_finds",
        [&] {
            for (int i = 0; i < batch; ++i) {
                const auto& table = f.plain.find("pt-BR")->second;
                std::string text = table.find(f.hit_key)->second;
                benchmark::DoNotOptimize(text);
            }
        });
}
BENCHMARK(TranslateHit)->UseManualTime()->Iterations(bench::iterations(turns));

void TranslateFallback(benchmark::State& state) {
    Fixture& f = fixture();
    const std::string key = bench::missing_in_portuguese;
    bench::time_in_turns(
        state, "translate",
        [&] {
            for (int i = 0; i < batch; ++i) {
                benchmark::DoNotOptimize(i18n::translate_with(f.backend, "pt-BR", key));
            }
        },
        "fallback_finds",
        [&] {
            for (int i = 0; i < batch; ++i) {
                const auto& pt = f.plain.find("pt-BR")->second;
                benchmark::DoNotOptimize(pt.find(key));
                benchmark::DoNotOptimize(f.plain.find("pt"));
                std::string text = f.plain.find("en")->second.find(key)->second;
                benchmark::DoNotOptimize(text);
            }
        });
}
BENCHMARK(TranslateFallback)->UseManualTime()->Iterations(bench::iterations(turns));

void TranslateWithValue(benchmark::State& state) {
    Fixture& f = fixture();
    const i18n::NamedValue values[] = {{"name", "Vorlamen"}};
    const auto& table = f.plain.find("pt-BR")->second;
    bench::time_in_turns(
        state, "translate",
        [&] {
            for (int i = 0; i < batch; ++i) {
                benchmark::DoNotOptimize(
                    i18n::translate_with(f.backend, "pt-BR", f.value_key, values));
            }
        },
        "find_copy_replace",
        [&] {
            for (int i = 0; i < batch; ++i) {
                std::string text = table.find(f.value_key)->second;
                text.replace(text.find("%{name}"), 7, "Vorlamen");
                benchmark::DoNotOptimize(text);
            }
        });
}
BENCHMARK(TranslateWithValue)->UseManualTime()->Iterations(bench::iterations(turns));

}  // namespace
