/*
 * Edits a one-time code by building the whole next value and handing it to `CodeState::store`, the
 * one place that replaces the value and reports it. Edits that change nothing skip `store`, so
 * observers hear of real changes only.
 */
#include "design/inputs/code_state.h"

#include <algorithm>
#include <utility>

namespace vorlamen::design {

namespace {

bool is_ascii_digit(char c) noexcept {
    return c >= '0' && c <= '9';
}

}  // namespace

void CodeState::store(vault::SecretString value) {
    // Stored before either report, so observers already read the new value.
    value_ = std::move(value);
    if (reports_.changed) {
        reports_.changed();
    }
    if (complete() && reports_.completed) {
        reports_.completed();
    }
}

bool insert_code_digits(CodeState& state, std::optional<std::pair<std::size_t, std::size_t>> range,
                        std::string_view text) {
    const std::string_view old_value = state.value_.view();
    const std::size_t size = old_value.size();
    std::size_t end = size;
    std::size_t start = size;
    if (range) {
        end = std::min(range->second, size);
        start = std::min(range->first, end);
    }
    // With length 6, value "1234", range [1, 2) and text "9x87", the three takes add "1", "987"
    // and "34", giving "198734".
    const std::size_t room = state.length_;

    vault::SecretString next;
    next.reserve(room);
    const auto take = [&](std::string_view from) {
        for (const char c : from) {
            if (next.size() == room) {
                return;
            }
            if (is_ascii_digit(c)) {
                next.push_back(c);
            }
        }
    };
    // The stored value holds ASCII digits only, so every byte is a character boundary.
    take(old_value.substr(0, start));
    take(text);
    // Runs last, so when space is short the old tail loses digits, not the new text.
    take(old_value.substr(end));

    if (next == state.value_) {
        return false;
    }
    state.store(std::move(next));
    return true;
}

bool remove_last_code_digit(CodeState& state) {
    if (state.value_.empty()) {
        return false;
    }
    vault::SecretString next(state.value_.view().substr(0, state.value_.size() - 1));
    state.store(std::move(next));
    return true;
}

}  // namespace vorlamen::design
