#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace vorlamen::vault {

namespace sip_hash_detail {

struct State {
    std::uint64_t v0, v1, v2, v3;
};

// Forced inline: left to itself the compiler calls the round out of line, ten calls per hash.
[[gnu::always_inline]] constexpr void round(State& s) noexcept {
    s.v0 += s.v1;
    s.v1 = std::rotl(s.v1, 13);
    s.v1 ^= s.v0;
    s.v0 = std::rotl(s.v0, 32);
    s.v2 += s.v3;
    s.v3 = std::rotl(s.v3, 16);
    s.v3 ^= s.v2;
    s.v0 += s.v3;
    s.v3 = std::rotl(s.v3, 21);
    s.v3 ^= s.v0;
    s.v2 += s.v1;
    s.v1 = std::rotl(s.v1, 17);
    s.v1 ^= s.v2;
    s.v2 = std::rotl(s.v2, 32);
}

[[gnu::always_inline]] constexpr void absorb(State& s, std::uint64_t word) noexcept {
    s.v3 ^= word;
    round(s);
    round(s);
    s.v0 ^= word;
}

}  // namespace sip_hash_detail

// The eight bytes from `bytes` as a little-endian word, the order SipHash reads keys and messages
// in.
[[nodiscard]] constexpr std::uint64_t little_endian_word(const std::uint8_t* bytes) noexcept {
    std::uint64_t word = 0;
    for (std::size_t i = 8; i-- > 0;) {
        word = word << 8 | bytes[i];
    }
    return word;
}

// SipHash-2-4 of a 16-byte message under the 16-byte key (k0, k1), each half read as a
// little-endian word (m0 the first eight bytes). Equal to the general SipHash-2-4 over those
// bytes; written out for this one length so a map keyed by ids can inline it.
[[nodiscard]] constexpr std::uint64_t sip_hash_16(std::uint64_t k0, std::uint64_t k1,
                                                  std::uint64_t m0, std::uint64_t m1) noexcept {
    sip_hash_detail::State s{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL,
                             k0 ^ 0x6c7967656e657261ULL, k1 ^ 0x7465646279746573ULL};
    sip_hash_detail::absorb(s, m0);
    sip_hash_detail::absorb(s, m1);
    // The last block holds no bytes, only the length (16) in its top byte.
    sip_hash_detail::absorb(s, std::uint64_t{16} << 56);
    s.v2 ^= 0xff;
    for (int i = 0; i < 4; ++i) {
        sip_hash_detail::round(s);
    }
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

}  // namespace vorlamen::vault
