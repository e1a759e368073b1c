#pragma once

// The main of the benchmarks that need the application object: offscreen unless a platform is
// named, one `framework::Application` for the whole run.

#include <benchmark/benchmark.h>

#include <cstdlib>

#include "framework/application.h"

namespace vorlamen::bench {

inline int run_with_application(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    framework::Application app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace vorlamen::bench
