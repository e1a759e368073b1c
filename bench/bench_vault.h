#pragma once

// Helpers of the store benchmarks: a fresh vault made the way account set-up makes one, timing in
// turns beside a baseline, and the process's resident memory.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "bench_check.h"
#include "vault/crypto/keyset.h"
#include "vault/crypto/public_key.h"
#include "vault/store/account_row.h"
#include "vault/store/vault_store.h"

namespace vorlamen::bench {

// Replaces any file at `path` with a new vault whose keyset is sealed under `unlock_key`, and
// returns its store, unlocked. Stops the benchmark program on failure.
inline vault::VaultStore fresh_vault(const std::filesystem::path& path, vault::KeyView unlock_key) {
    using namespace vorlamen::vault;
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error) {
        fail("create_directories", error.message());
    }
    std::filesystem::remove(path, error);
    if (error) {
        fail("remove", error.message());
    }
    Keyset keyset = must(new_keyset(), "new_keyset");
    AccountRow account;
    account.id = IdBytes{1};
    account.email = "bench@example.com";
    account.kdf = KdfParams{{}, 65536, 3, 4};
    account.keyset_version = 1;
    account.keyset = must(seal_keyset(keyset, unlock_key, account.id, 1), "seal_keyset");
    account.encryption_public_key =
        x25519_public_key(KeyView(keyset.encryption_secret.data(), key_bytes));
    account.signing_public_key = keyset.signing_key.public_key();
    check(create_vault_file(path), "create_vault_file");
    return must(finish_create(VaultStore::create(path, account, std::move(keyset)), path),
                "VaultStore::create");
}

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

// The resident set of this process in bytes (/proc/self/statm), after handing free heap pages
// back to the system, so a difference of two readings counts what the code in between keeps.
inline double resident_bytes() {
    malloc_trim(0);
    unsigned long size = 0;
    unsigned long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r"); statm != nullptr) {
        if (std::fscanf(statm, "%lu %lu", &size, &resident) != 2) {
            resident = 0;
        }
        std::fclose(statm);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

}  // namespace vorlamen::bench
