#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

#include "vault/base/secret.h"

namespace vorlamen::design {

// What a code state tells its observers: `changed` after every change of the value, then
// `completed` when the value holds as many digits as the code length.
struct CodeReports {
    std::function<void()> changed;
    std::function<void()> completed;
};

// The value of a numeric one-time code of `length()` boxes: only the ASCII digits "0" to "9", at
// most `length()` of them, in a wiping buffer. Also the caret's blink phase, which the view
// that draws the code flips on its timer.
class CodeState {
  public:
    explicit CodeState(std::size_t length) noexcept : length_(length) {}

    [[nodiscard]] const vault::SecretString& value() const noexcept { return value_; }
    [[nodiscard]] std::size_t length() const noexcept { return length_; }
    [[nodiscard]] bool complete() const noexcept { return value_.size() == length_; }

    [[nodiscard]] bool caret_visible() const noexcept { return caret_visible_; }
    void set_caret_visible(bool visible) noexcept { caret_visible_ = visible; }

    // Replaces the observers; either may be empty.
    void set_reports(CodeReports reports) { reports_ = std::move(reports); }

  private:
    friend bool insert_code_digits(CodeState&, std::optional<std::pair<std::size_t, std::size_t>>,
                                   std::string_view);
    friend bool remove_last_code_digit(CodeState&);
    void store(vault::SecretString value);

    vault::SecretString value_;
    std::size_t length_;
    bool caret_visible_ = true;
    CodeReports reports_;
};

// Replaces the bytes [start, end) of the code's value with the ASCII digits of `text` (every
// other character, other scripts' digits included, is dropped), keeping at most `length()`
// characters in all: the value before `start`, the digits, then the value from `end` on. `end`
// is clamped to the value's size and `start` to `end`; no range appends. Scanning `text` stops
// once the code is full. Returns true, having stored the value and sent `changed` (and
// `completed` when full), when the value changed; false, with nothing stored or sent, otherwise.
bool insert_code_digits(CodeState& state, std::optional<std::pair<std::size_t, std::size_t>> range,
                        std::string_view text);

// Removes the last digit, with a change report. False when the value was empty.
bool remove_last_code_digit(CodeState& state);

}  // namespace vorlamen::design
