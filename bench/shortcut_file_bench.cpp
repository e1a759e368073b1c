// Reading `shortcut.json` in its compact object form and in its array form beside
// nlohmann::json::parse of the same bytes (target: within 2x), and writing the record beside
// nlohmann::ordered_json::dump() of the same record (target: at most 1x).

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>

#include "bench_check.h"
#include "shell/shortcut/preferences.h"

namespace {

using namespace vorlamen::shell::shortcut;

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
    for (auto _ : state) {
        benchmark::DoNotOptimize(read_preferences(text));
    }
}
BENCHMARK_CAPTURE(ReadPreferences, ObjectForm, object_form());
BENCHMARK_CAPTURE(ReadPreferences, ArrayForm, array_form());

void NlohmannParse(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        auto json = nlohmann::json::parse(text, nullptr, false);
        benchmark::DoNotOptimize(json);
    }
}
BENCHMARK_CAPTURE(NlohmannParse, ObjectForm, object_form());
BENCHMARK_CAPTURE(NlohmannParse, ArrayForm, array_form());

void WritePreferences(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(write_preferences(record()));
    }
}
BENCHMARK(WritePreferences);

void NlohmannOrderedDump(benchmark::State& state) {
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
    for (auto _ : state) {
        benchmark::DoNotOptimize(json.dump());
    }
}
BENCHMARK(NlohmannOrderedDump);

}  // namespace
