// Cutting a typed line of 10,000 addresses into chips beside a plain find_first_of loop making
// the same slices, and a 1 MiB paste into a six-box code beside a loop keeping its first six
// ASCII digits.

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <vector>

#include "design/inputs/chip_text.h"
#include "design/inputs/code_state.h"

namespace {

using namespace vorlamen;

// Built once, on the first call. Each of the 10,000 entries ends in a comma and a space, while
// "last" has no separator after it, so the line ends in an unfinished piece.
const std::string& address_line() {
    static const std::string line = [] {
        std::string text;
        for (int i = 0; i < 10000; ++i) {
            text += "person" + std::to_string(i) + "@example.com, ";
        }
        return text + "last";
    }();
    return line;
}

// The six digits come after 1,048,576 letters, so a loop that stops at the sixth digit still has
// to walk the whole paste.
const std::string& big_paste() {
    static const std::string paste = std::string(1 << 20, 'x') + "123456";
    return paste;
}

void SplitChipText(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(design::split_chip_text(address_line()));
    }
}
BENCHMARK(SplitChipText);

void FindFirstOfSlices(benchmark::State& state) {
    const std::string_view text = address_line();
    for (auto _ : state) {
        std::vector<std::string_view> pieces;
        std::size_t from = 0;
        for (std::size_t at = text.find_first_of(",; \n"); at != std::string_view::npos;
             at = text.find_first_of(",; \n", from)) {
            pieces.push_back(text.substr(from, at - from));
            from = at + 1;
        }
        std::string rest(text.substr(from));
        benchmark::DoNotOptimize(pieces);
        benchmark::DoNotOptimize(rest);
    }
}
BENCHMARK(FindFirstOfSlices);

void InsertCodeDigits(benchmark::State& state) {
    for (auto _ : state) {
        // A new state for each pass, so digits entered in one pass are not there in the next.
        design::CodeState code(6);
        benchmark::DoNotOptimize(design::insert_code_digits(code, std::nullopt, big_paste()));
        benchmark::DoNotOptimize(code.value().data());
    }
}
BENCHMARK(InsertCodeDigits);

void FirstSixDigits(benchmark::State& state) {
    for (auto _ : state) {
        std::string digits;
        for (const char c : big_paste()) {
            if (digits.size() == 6) {
                break;
            }
            if (c >= '0' && c <= '9') {
                digits.push_back(c);
            }
        }
        benchmark::DoNotOptimize(digits);
    }
}
BENCHMARK(FirstSixDigits);

}  // namespace
