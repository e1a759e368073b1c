#pragma once

// What the desktop's offscreen benchmarks share: their main (a Qt application on the offscreen
// platform with the design and the start-up globals, then the benchmarks) and the loop that
// times one piece of work in turns beside its reference.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "base/globals/globals.h"
#include "bench_vault.h"
#include "design/start_up.h"
#include "framework/app_context.h"
#include "framework/application.h"

namespace vorlamen::bench {

// Runs the benchmarks given on the command line with `context` set to the application's
// context for as long as they run; the program's status.
inline int run_offscreen_benchmarks(int argc, char** argv, framework::AppContext*& context) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    framework::Application app(argc, argv);
    framework::AppContext app_context(app);
    design::start_design(app_context);
    install_start_up_globals(app_context);
    context = &app_context;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return EXIT_FAILURE;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    context = nullptr;
    return EXIT_SUCCESS;
}

}  // namespace vorlamen::bench
