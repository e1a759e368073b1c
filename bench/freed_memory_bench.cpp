// A heap block written and freed, with the freed block wiped (this program links the wiping
// `free`) beside the C library's own `free` of the same block, timed in turns: what wiping costs
// a short text, a page and a large layout buffer (targets: within 1.5x for 32 bytes, 2.2x for
// 4 KiB and 2.5x for 64 KiB, where the wipe writes the block a second time). Each run first
// checks that a freed block comes back zeroed past the words the allocator keeps in it, and stops
// the program when it does not.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "bench_check.h"
#include "paired_timing.h"
#include "platform/freed_memory.h"

extern "C" void __libc_free(void* block);

namespace {

using vorlamen::bench::time_in_turns;

// The block `malloc` hands back right after a free of the same size is the freed one. A free
// block holds the allocator's list links: two pointers, and two more in a block of 1 KiB or more
// once it is sorted into its size's list, as it is when it merges with a free neighbour.
bool freed_blocks_read_zero(std::size_t size) {
    auto* block = static_cast<unsigned char*>(std::malloc(size));
    std::memset(block, 0x5a, size);
    std::free(block);
    auto* again = static_cast<unsigned char*>(std::malloc(size));
    const std::size_t links = size >= 1024 ? 4 * sizeof(void*) : 2 * sizeof(void*);
    bool zero = true;
    if (again == block) {
        for (std::size_t i = links; i < size; ++i) {
            zero = zero && again[i] == 0;
        }
    }
    std::free(again);
    return zero;
}

void FreeWiped(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    // A program that does not wipe stops here, so that the smoke run fails.
    if (!vorlamen::platform::wipe_freed_memory() || !freed_blocks_read_zero(size)) {
        vorlamen::bench::fail("freed memory", "a freed block was not wiped");
    }
    time_in_turns(
        state, "ours",
        [&] {
            void* block = std::malloc(size);
            std::memset(block, 0x5a, size);
            benchmark::DoNotOptimize(block);
            std::free(block);
        },
        "libc",
        [&] {
            void* block = std::malloc(size);
            std::memset(block, 0x5a, size);
            benchmark::DoNotOptimize(block);
            __libc_free(block);
        });
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
}
BENCHMARK(FreeWiped)->Arg(32)->Arg(4096)->Arg(65536)->UseManualTime();

}  // namespace
