/*
 * Implements the two HKDF steps on libsodium's incremental HMAC. Extract condenses the input parts
 * into a PRK, and HkdfExpander stretches a PRK into output. Both start from an already keyed HMAC
 * state where they can, copying it instead of keying again, and both wipe their working state
 * before they return.
 */
#include "hkdf.h"

#include <algorithm>
#include <array>

#include "crypto_internal.h"
#include "platform/log.h"

namespace vorlamen::vault::crypto {
namespace {

// HMAC keyed with the 32 zero bytes of an empty salt, keyed once: most extracts use it.
const crypto_auth_hmacsha256_state& zero_salt_state() noexcept {
    static const crypto_auth_hmacsha256_state state = [] {
        ensure_sodium();
        static constexpr std::uint8_t zeros[hkdf_prk_bytes] = {};
        crypto_auth_hmacsha256_state keyed;
        crypto_auth_hmacsha256_init(&keyed, zeros, sizeof zeros);
        return keyed;
    }();
    return state;
}

}  // namespace

void hkdf_extract(Prk prk, ByteView salt, std::initializer_list<ByteView> ikm) noexcept {
    ensure_sodium();
    crypto_auth_hmacsha256_state state;
    if (salt.empty()) {
        // Copies the shared state, which itself stays keyed and unused for the next caller.
        state = zero_salt_state();
    } else {
        crypto_auth_hmacsha256_init(&state, salt.data(), salt.size());
    }
    for (ByteView part : ikm) {
        crypto_auth_hmacsha256_update(&state, part.data(), part.size());
    }
    crypto_auth_hmacsha256_final(&state, prk.data());
    sodium_memzero(&state, sizeof state);
}

HkdfExpander::HkdfExpander(PrkView prk) noexcept {
    ensure_sodium();
    crypto_auth_hmacsha256_init(&keyed_, prk.data(), prk.size());
}

HkdfExpander::~HkdfExpander() {
    sodium_memzero(&keyed_, sizeof keyed_);
}

void HkdfExpander::expand(std::span<std::uint8_t> out,
                          std::initializer_list<ByteView> info) const noexcept {
    // The block counter is a single byte starting at 1, so 255 blocks of 32 bytes are the most it
    // can number.
    if (out.size() > hkdf_max_output_bytes) {
        platform::fatal("HKDF expansion", "HKDF output is at most 8160 bytes");
    }
    std::array<std::uint8_t, crypto_auth_hmacsha256_BYTES> block{};
    crypto_auth_hmacsha256_state state;
    std::size_t done = 0;
    for (std::uint8_t counter = 1; done < out.size(); ++counter) {
        // Each block restarts from the keyed state; keyed_ is never changed, so one expander
        // serves many calls.
        state = keyed_;
        // From the second block on, the previous block is hashed in first, so `block` must keep
        // its full 32 bytes between rounds.
        if (counter > 1) {
            crypto_auth_hmacsha256_update(&state, block.data(), block.size());
        }
        for (ByteView part : info) {
            crypto_auth_hmacsha256_update(&state, part.data(), part.size());
        }
        crypto_auth_hmacsha256_update(&state, &counter, 1);
        crypto_auth_hmacsha256_final(&state, block.data());
        // The last block may be used in part: 42 bytes take 32 from the first block and 10 from
        // the second.
        const std::size_t take = std::min(block.size(), out.size() - done);
        std::copy_n(block.begin(), take, out.begin() + static_cast<std::ptrdiff_t>(done));
        done += take;
    }
    sodium_memzero(&state, sizeof state);
    sodium_memzero(block.data(), block.size());
}

}  // namespace vorlamen::vault::crypto
