// The command window's rebuild on every keystroke: parse, filter, rank, sections and picker over
// a warm list, against a plain substring scan of the same folded texts. Also the highlights of
// the rows drawn against those of every secondary match.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "bench_check.h"
#include "bench_vault.h"
#include "command/entries/search_text.h"
#include "command/entries/sections.h"
#include "command_entries_mix.h"

namespace {

// Every heap allocation of the process, so a rebuild's can be counted.
std::atomic<std::uint64_t> allocations{0};

}  // namespace

// Kept out of line: inlined into one function, GCC takes the free of a block from the replaced
// operator new for a mismatched pair.
[[gnu::noinline]] void* operator new(std::size_t size) {
    // Relaxed order is enough, since the counter guards no other data. The count covers all
    // threads, not just the one that rebuilds.
    allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc may return null for zero bytes, while operator new has to return a real block, so a
    // request for 0 asks for 1.
    if (void* block = std::malloc(size == 0 ? 1 : size)) {
        return block;
    }
    // Callers of this form of new do not test for null, so a failed malloc must leave by the
    // exception.
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* block) noexcept {
    // Blocks come from malloc above, so they must go back through free, which accepts null. Frees
    // are not counted.
    std::free(block);
}
// Compilers may call this form when they know the size. It has to be replaced together with the
// other one, so that both match the malloc above.
[[gnu::noinline]] void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}

namespace vorlamen::bench {
namespace {

using command::EntryList;
using command::ListScope;
using command::RebuildInput;
using command::RebuildResult;

// Keeps one list for each count, since the benchmark functions are entered many times and would
// otherwise build it again on every entry. References into a std::map stay valid when other counts
// are added, so the returned one can be held.
const std::shared_ptr<const EntryList>& mix_list(std::size_t count) {
    static std::map<std::size_t, std::shared_ptr<const EntryList>> lists;
    auto& list = lists[count];
    if (list == nullptr) {
        list = entries_mix_list(count);
    }
    return list;
}

struct Case {
    const char* text;
    ListScope scope;
};
// The position in this table is the second benchmark argument and shows up in the reported names,
// so adding a case anywhere but at the end renumbers the later ones.
constexpr Case cases[] = {
    {"g", ListScope::All},    {"git", ListScope::All}, {"mail ex", ListScope::All},
    {"zzqx", ListScope::All}, {"#wo", ListScope::All}, {"$login git", ListScope::All},
    {"", ListScope::All},     {"a", ListScope::Trash},
};

// The words of `text` as the baseline takes them: split at spaces, already lower case.
std::vector<std::string> plain_words(std::string_view text) {
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start < text.size()) {
        // The last word has no space after it; the minimum turns npos into the end of the text.
        // For "mail ex" the ends are 4 and 7, giving "mail" and "ex".
        const std::size_t end = std::min(text.find(' ', start), text.size());
        // Skips the empty pieces that leading or doubled spaces leave. Signs such as # and $ stay
        // part of their word.
        if (end > start) {
            words.emplace_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return words;
}

void rebuild(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    const Case& shown = cases[state.range(1)];
    const std::shared_ptr<const EntryList>& list = mix_list(count);
    // Taken after the list exists, so the growth reported below leaves out the list itself.
    const double resident_before = resident_bytes();
    command::ListLabels labels = command::ListLabels::for_current_locale();
    RebuildInput input;
    input.list = list;
    input.search_text = shown.text;
    input.scope = shown.scope;
    // `input` holds only a pointer, so `labels` must outlive every rebuild made with it.
    input.labels = &labels;
    // Two results in turn, as the window keeps them.
    RebuildResult results[2];
    // Filling both results once before the loop lets their buffers grow outside the timing, so the
    // allocation counter describes repeated rebuilds and not the first one.
    command::rebuild_list(input, results[0]);
    command::rebuild_list(input, results[1]);
    const std::vector<std::string> words = plain_words(shown.text);
    std::vector<std::uint32_t> found;
    // Room for every entry, so the baseline's push_back never has to allocate.
    found.reserve(list->size());
    PairedTiming timing;
    std::uint64_t rebuilds = 0;
    std::uint64_t allocated = 0;
    std::size_t turn = 0;
    for (auto _ : state) {
        const std::uint64_t before = allocations.load(std::memory_order_relaxed);
        timing.measured([&] { command::rebuild_list(input, results[turn]); });
        // The counter is read on both sides of the measured call alone, which keeps the baseline's
        // allocations out of the sum.
        allocated += allocations.load(std::memory_order_relaxed) - before;
        ++rebuilds;
        benchmark::DoNotOptimize(results[turn].rows.data());
        turn = 1 - turn;
        timing.baseline([&] {
            found.clear();
            const std::span<const command::ListEntry> entries = list->entries();
            for (std::uint32_t i = 0; i < entries.size(); ++i) {
                // An entry counts when each word occurs somewhere in its folded text. With no
                // words the inner loop does not run and every entry is taken. The scope plays no
                // part here, so the trash case scans all entries too.
                bool all = true;
                for (const std::string& word : words) {
                    if (entries[i].search_text.find(word) == std::string_view::npos) {
                        all = false;
                        break;
                    }
                }
                if (all) {
                    found.push_back(i);
                }
            }
            benchmark::DoNotOptimize(found.data());
        });
        timing.next(state);
    }
    timing.report(state, "rebuild", "find");
    std::size_t folded = 0;
    for (const command::ListEntry& entry : list->entries()) {
        folded += entry.search_text.size();
    }
    // Filled before the loop as well, so it holds a full rebuild however few iterations ran.
    const RebuildResult& last = results[0];
    // Capacities rather than sizes, because the memory stays held between rebuilds. Four vectors
    // hold 32-bit indexes; `ranks` and `placed` are counted at one byte an element.
    const std::size_t scratch = (last.filter.primary.capacity() + last.filter.secondary.capacity() +
                                 last.filter.sorted.capacity() + last.candidates.capacity()) *
                                    sizeof(std::uint32_t) +
                                last.filter.ranks.capacity() + last.placed.capacity() +
                                last.rows.capacity() * sizeof(command::ListRow);
    state.counters["allocations"] =
        rebuilds == 0 ? 0 : static_cast<double>(allocated) / static_cast<double>(rebuilds);
    // Bytes of index and scratch for each byte of folded text: 2.0 would mean twice the size of
    // the text itself.
    state.counters["index_ratio"] =
        static_cast<double>(list->index_bytes() + scratch) / static_cast<double>(folded);
    state.counters["resident_growth_mb"] = (resident_bytes() - resident_before) / 1e6;
    state.counters["rows"] = static_cast<double>(last.rows.size());
}

// The highlights of a band of 28 drawn rows against those of every secondary match.
void highlight_band(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    const std::shared_ptr<const EntryList>& list = mix_list(count);
    command::ListLabels labels = command::ListLabels::for_current_locale();
    RebuildInput input;
    input.list = list;
    input.search_text = "mail ex";
    input.labels = &labels;
    RebuildResult result;
    command::rebuild_list(input, result);
    // A reference into `result`, not a copy: rebuilding into `result` later would change the rows
    // being timed.
    const std::vector<std::uint32_t>& secondary = result.filter.secondary;
    // The timed loop reads secondary[0] to secondary[27], so fewer matches would read past the
    // end.
    if (secondary.size() < 28) {
        fail("highlight band", "fewer than 28 secondary matches");
    }
    command::HighlightScratch scratch;
    PairedTiming timing;
    for (auto _ : state) {
        timing.measured([&] {
            // The reset is timed along with the 28 highlights, so the band's figure includes the
            // cost of starting over in each iteration.
            result.highlights.reset(list.get(), &result.query, secondary);
            for (std::size_t i = 0; i < 28; ++i) {
                benchmark::DoNotOptimize(result.highlights.highlight_for(secondary[i]));
            }
        });
        timing.baseline([&] {
            // Highlights each secondary match in turn, so its cost grows with the number of
            // matches while the band stays at 28 rows.
            for (const std::uint32_t index : secondary) {
                auto highlight = command::highlight_entry(result.query, (*list)[index], scratch);
                benchmark::DoNotOptimize(highlight);
            }
        });
        timing.next(state);
    }
    timing.report(state, "band", "every");
}

// Two list sizes times eight cases makes 16 runs. The order of the pair matters: rebuild reads the
// count from range(0) and the case from range(1).
void rebuild_args(benchmark::internal::Benchmark* bench) {
    for (const std::int64_t count : {10'000, 100'000}) {
        for (std::int64_t c = 0; c < static_cast<std::int64_t>(std::size(cases)); ++c) {
            bench->Args({count, c});
        }
    }
    bench->ArgNames({"entries", "case"});
}

BENCHMARK(rebuild)->Apply(rebuild_args)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(highlight_band)->Arg(10'000)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vorlamen::bench
