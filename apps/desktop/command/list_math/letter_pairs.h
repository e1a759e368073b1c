#pragma once

// Quick tests that let the list's scorers pass over most entries without searching their texts:
// a 64-bit set of the letter pairs a text holds, and a key of a user name. A test says "cannot
// match" only when no search could have matched; otherwise the caller searches as before.

#include <cstdint>
#include <span>
#include <string_view>

namespace vorlamen::command {

// The set that may hold every pair: what a text outside plain ASCII gets, and what an entry
// whose sets were never worked out carries.
inline constexpr std::uint64_t any_letter_pairs = ~std::uint64_t{0};

// The pairs of neighbouring letters and digits of `text` lower-cased, other bytes left out (as
// `alnum_lower` leaves them out of ASCII text), each hashed to one of 64 bits. Text with a byte
// past ASCII, NUL, "%", tab or a line break (which the URL parser rewrites) gets
// `any_letter_pairs`.
[[nodiscard]] std::uint64_t letter_pairs(std::string_view text) noexcept;

// The union of `letter_pairs` over `texts`; pairs never span two texts.
[[nodiscard]] std::uint64_t letter_pairs(std::span<const std::string_view> texts) noexcept;

// The pairs a text must hold to hold `needle`, by the same rules: none (0) for a needle outside
// plain ASCII or with fewer than two letters and digits.
[[nodiscard]] std::uint64_t needle_pairs(std::string_view needle) noexcept;

// A set of pairs in 32 bits, for texts whose sets are kept small: each bit stands for two.
// Folding keeps `may_hold_pairs` between folded sets as it was between the sets.
[[nodiscard]] constexpr std::uint32_t fold_pairs(std::uint64_t pairs) noexcept {
    return static_cast<std::uint32_t>(pairs) | static_cast<std::uint32_t>(pairs >> 32U);
}

// False only when a text of pairs `text` cannot hold a needle of pairs `needle`.
[[nodiscard]] constexpr bool may_hold_pairs(std::uint64_t text, std::uint64_t needle) noexcept {
    return (needle & ~text) == 0;
}

// A key of `name` with white space trimmed, equal for names equal ignoring ASCII case; never 0,
// which stands for a name not worked out.
[[nodiscard]] std::uint32_t name_key(std::string_view name) noexcept;

}  // namespace vorlamen::command
