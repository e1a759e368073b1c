// Reading `shortcut.json` in its compact object form and in its array form beside
// nlohmann::json::parse of the same bytes (target: within 2x), and writing the record beside
// nlohmann::ordered_json::dump() of the same record (target: at most 1x). Each pair is timed in
// turns inside every iteration ("ratio" = ours / nlohmann's), a batch of calls per turn so the
// clock reads stay small next to the work.

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>

#include "base/hot_key/preferences.h"
#include "bench_check.h"
#include "paired_timing.h"

namespace {

using namespace vorlamen::shell::shortcut;

// Calls per turn, and turns per run: one read or write takes a microsecond or two.
constexpr int batch = 100;
constexpr benchmark::IterationCount turns = 2000;

const Preferences& record() {
    static const Preferences preferences{KeyCombo{.key = "KeyK", .shift = true, .control = true}};
    return preferences;
}

const std::string& object_form() {
    static const std::string text = write_preferences(record());
    return text;
}

const std::string& array_form() {
    static const std::string text = R"([["KeyK",false,true,false,true]])";
    return text;
}

void ReadPreferences(benchmark::State& state, const std::string& text) {
    if (read_preferences(text) != record()) {
        vorlamen::bench::fail("reading the shortcut file", "it does not read as the record");
    }
    vorlamen::bench::time_in_turns(
        state, "read_preferences",
        [&] {
            for (int i = 0; i < batch; ++i) {
                benchmark::DoNotOptimize(read_preferences(text));
            }
        },
        "nlohmann_parse",
        [&] {
            for (int i = 0; i < batch; ++i) {
                auto json = nlohmann::json::parse(text, nullptr, false);
                benchmark::DoNotOptimize(json);
            }
        });
}
BENCHMARK_CAPTURE(ReadPreferences, ObjectForm, object_form())
    ->UseManualTime()
    ->Iterations(vorlamen::bench::iterations(turns));
BENCHMARK_CAPTURE(ReadPreferences, ArrayForm, array_form())
    ->UseManualTime()
    ->Iterations(vorlamen::bench::iterations(turns));

void WritePreferences(benchmark::State& state) {
    const KeyCombo& combo = *record().shortcut;
    nlohmann::ordered_json json;
    json["shortcut"]["key"] = combo.key;
    json["shortcut"]["command"] = combo.command;
    json["shortcut"]["shift"] = combo.shift;
    json["shortcut"]["option"] = combo.option;
    json["shortcut"]["control"] = combo.control;
    if (json.dump() != object_form()) {
        vorlamen::bench::fail("dumping the record", "nlohmann writes other bytes");
    }
    vorlamen::bench::time_in_turns(
        state, "write_preferences",
        [&] {
            for (int i = 0; i < batch; ++i) {
                benchmark::DoNotOptimize(write_preferences(record()));
            }
        },
        "nlohmann_ordered_dump",
        [&] {
            for (int i = 0; i < batch; ++i) {
                benchmark::DoNotOptimize(json.dump());
            }
        });
}
BENCHMARK(WritePreferences)->UseManualTime()->Iterations(vorlamen::bench::iterations(turns));

}  // namespace
