// The code state and the chip text cutter on arbitrary text. A code state seeded with a fuzzed
// value takes a fuzzed range and text: the value keeps only ASCII digits, never more than the
// code length, and a change report comes exactly when the value changed. The cut chip text
// holds no separator in any piece or the rest, and its pieces rebuild the input.

#include <cstdint>
#include <string>
#include <string_view>

#include "design/inputs/chip_text.h"
#include "design/inputs/code_state.h"
#include "fuzz_check.h"
#include "fuzz_input.h"

namespace {

using namespace vorlamen;

bool only_digits(std::string_view text) {
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

void check_code(fuzz::FuzzInput& input) {
    design::CodeState state(input.byte() % 12);
    const std::string_view seed = input.sized_text();
    insert_code_digits(state, std::nullopt, seed);
    const std::uint8_t mode = input.byte();
    const std::size_t start = input.byte();
    const std::size_t end = input.byte();
    const std::string_view text = input.rest_text();

    int changes = 0;
    int completions = 0;
    state.set_reports({.changed = [&] { ++changes; }, .completed = [&] { ++completions; }});
    const std::string before(state.value().view());
    const bool changed =
        (mode & 1) != 0
            ? insert_code_digits(state, std::pair<std::size_t, std::size_t>{start, end}, text)
            : insert_code_digits(state, std::nullopt, text);
    const std::string_view after = state.value().view();
    fuzz::require(only_digits(after));
    fuzz::require(after.size() <= state.length());
    fuzz::require(changed == (after != before));
    fuzz::require(changes == (changed ? 1 : 0));
    fuzz::require(completions == (changed && state.complete() ? 1 : 0));
}

void check_chips(std::string_view text) {
    const design::ChipText split = design::split_chip_text(text);
    const auto clean = [](std::string_view piece) {
        return piece.find_first_of(design::chip_separators) == std::string_view::npos;
    };
    std::string rebuilt;
    for (const std::string_view piece : split.finished) {
        fuzz::require(clean(piece));
        fuzz::require(piece.data() >= text.data() &&
                      piece.data() + piece.size() < text.data() + text.size());
        rebuilt += piece;
        rebuilt += text[static_cast<std::size_t>(piece.data() + piece.size() - text.data())];
    }
    fuzz::require(clean(split.rest));
    rebuilt += split.rest;
    fuzz::require(rebuilt == text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    check_chips(fuzz::FuzzInput::as_text({data, size}));
    check_code(input);
    return 0;
}
