#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

// Generated at build time from the tables: every key, sorted by bytes.
#include "base/i18n/known_keys.h"

namespace vorlamen::i18n {

namespace detail {
// Never defined as constexpr: reaching it while a key is checked at compile time stops the build.
void unknown_translation_key() noexcept;
}  // namespace detail

// Whether both tables hold `key`.
[[nodiscard]] constexpr bool is_known_key(std::string_view key) noexcept {
    return std::binary_search(known_text_keys.begin(), known_text_keys.end(), key);
}

// A translation key written in the code. The constructor runs at compile time and refuses a
// literal that the tables do not hold, so every key in the code exists. Keys put together at
// run time are plain text and go through `translate_with_fallback`.
class TextKey {
  public:
    template <std::size_t N>
    consteval TextKey(const char (&key)[N]) noexcept : key_(key, N - 1) {  // NOLINT: implicit
        if (!is_known_key(key_)) {
            detail::unknown_translation_key();
        }
    }

    [[nodiscard]] constexpr std::string_view view() const noexcept { return key_; }

  private:
    std::string_view key_;
};

}  // namespace vorlamen::i18n
