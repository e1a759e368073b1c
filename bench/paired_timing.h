#pragma once

// Timing a piece of work and its baseline in turns inside each iteration, so that a slow phase of
// a shared machine slows both sides of a ratio alike.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <type_traits>

namespace vorlamen::bench {

// Times the code measured and its baseline in turns inside each iteration, so a slow phase of a
// shared machine slows both sides of a ratio. Register the benchmark with UseManualTime(): its
// reported time is the measured side's.
class PairedTiming {
  public:
    // Runs `work` as (part of) the measured side of this iteration.
    template <class Work>
    void measured(Work&& work) {
        const double seconds = time(work);
        iteration_ += seconds;
        measured_ += seconds;
    }
    // Runs `work` as (part of) the baseline of this iteration.
    template <class Work>
    void baseline(Work&& work) {
        baseline_ += time(work);
    }
    // Ends an iteration: its manual time is what `measured` took in it.
    void next(benchmark::State& state) {
        state.SetIterationTime(iteration_);
        iteration_ = 0;
    }
    // Adds "<measured>_ms" and "<baseline>_ms" per iteration and "ratio" (measured / baseline).
    void report(benchmark::State& state, const std::string& measured_name,
                const std::string& baseline_name) const {
        const double iterations = static_cast<double>(state.iterations());
        if (iterations == 0 || baseline_ == 0) {
            return;
        }
        state.counters[measured_name + "_ms"] = measured_ * 1e3 / iterations;
        state.counters[baseline_name + "_ms"] = baseline_ * 1e3 / iterations;
        state.counters["ratio"] = measured_ / baseline_;
    }
    // The seconds of each side over all iterations so far.
    double measured_seconds() const { return measured_; }
    double baseline_seconds() const { return baseline_; }

  private:
    template <class Work>
    static double time(Work& work) {
        const auto start = std::chrono::steady_clock::now();
        work();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    double iteration_ = 0;
    double measured_ = 0;
    double baseline_ = 0;
};

// Each iteration runs `measured` then `reference`, timing only the first; the counters name them
// `measured_name` and `reference_name` with their "ratio" (see `PairedTiming::report`).
// `measured` may return false to stop the benchmark; its reason is then set already.
template <class Measured, class Reference>
void time_in_turns(benchmark::State& state, const std::string& measured_name, Measured&& measured,
                   const std::string& reference_name, Reference&& reference) {
    PairedTiming timing;
    for (auto _ : state) {
        bool going = true;
        timing.measured([&] {
            if constexpr (std::is_same_v<decltype(measured()), bool>) {
                going = measured();
            } else {
                measured();
            }
        });
        if (!going) {
            return;
        }
        timing.baseline(reference);
        timing.next(state);
    }
    timing.report(state, measured_name, reference_name);
}

}  // namespace vorlamen::bench
