#pragma once

// Checks of the results the benchmarks build on. A figure measured after a failed step would
// time an error path, so every step is checked: inside a benchmark the failure stops that
// benchmark (the others still run); in set-up shared by several, the whole program stops.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <expected>
#include <string>
#include <string_view>
#include <utility>

namespace vorlamen::bench {

// The text of an error of any layer: its message, its text, its description, its debug text, or
// its number.
template <class Error>
std::string error_text(const Error& error) {
    if constexpr (requires { error.message(); }) {
        return std::string(error.message());
    } else if constexpr (requires { error.text(); }) {
        return std::string(error.text());
    } else if constexpr (requires { describe(error); }) {
        return std::string(describe(error));
    } else if constexpr (requires { error.debug(); }) {
        return std::string(error.debug());
    } else {
        return "error " + std::to_string(static_cast<long long>(error));
    }
}

// True in a smoke run (VORLAMEN_BENCH_SMOKE=1, set by bench/smoke.sh), which only checks that every
// benchmark runs once and passes.
inline bool smoke_run() {
    const char* set = std::getenv("VORLAMEN_BENCH_SMOKE");
    return set != nullptr && std::string_view(set) == "1";
}

// `count` iterations, or one in a smoke run: for a benchmark whose iterations are slow by nature.
inline benchmark::IterationCount iterations(benchmark::IterationCount count) {
    return smoke_run() ? 1 : count;
}

// Writes "bench: <what>: <error>" to standard error and exits with status 1.
[[noreturn]] inline void fail(std::string_view what, std::string_view error) {
    std::fprintf(stderr, "bench: %.*s: %.*s\n", static_cast<int>(what.size()), what.data(),
                 static_cast<int>(error.size()), error.data());
    std::exit(EXIT_FAILURE);
}

// Returns when `result` holds a value, for a step that cannot fail sensibly; otherwise `fail`
// with `what`.
template <class T, class Error>
void check(const std::expected<T, Error>& result, std::string_view what) {
    if (!result) {
        fail(what, error_text(result.error()));
    }
}

// The same check, then the value moved out of `result`.
template <class T, class Error>
T must(std::expected<T, Error> result, std::string_view what) {
    check(result, what);
    return std::move(*result);
}

// True when `result` holds a value; otherwise stops the benchmark of `state` with
// "<what>: <error>" and returns false, after which the caller leaves the benchmark.
template <class T, class Error>
bool succeeded(benchmark::State& state, const std::expected<T, Error>& result,
               std::string_view what) {
    if (result) {
        return true;
    }
    state.SkipWithError((std::string(what) + ": " + error_text(result.error())).c_str());
    return false;
}

}  // namespace vorlamen::bench
