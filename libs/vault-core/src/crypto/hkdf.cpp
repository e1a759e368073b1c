#include "hkdf.h"

#include <sodium.h>

#include <algorithm>
#include <array>

#include "crypto_internal.h"

namespace vorlamen::vault::crypto {

void hkdf_extract(Prk prk, ByteView salt, std::initializer_list<ByteView> ikm) noexcept {
    ensure_sodium();
    static constexpr std::uint8_t no_salt[hkdf_prk_bytes] = {};
    crypto_auth_hmacsha256_state state;
    if (salt.empty()) {
        crypto_auth_hmacsha256_init(&state, no_salt, sizeof no_salt);
    } else {
        crypto_auth_hmacsha256_init(&state, salt.data(), salt.size());
    }
    for (ByteView part : ikm) {
        crypto_auth_hmacsha256_update(&state, part.data(), part.size());
    }
    crypto_auth_hmacsha256_final(&state, prk.data());
    sodium_memzero(&state, sizeof state);
}

void hkdf_expand(std::span<std::uint8_t> out, PrkView prk,
                 std::initializer_list<ByteView> info) noexcept {
    ensure_sodium();
    if (out.size() > hkdf_max_output_bytes) {
        stop("HKDF output is at most 8160 bytes");
    }
    std::array<std::uint8_t, crypto_auth_hmacsha256_BYTES> block{};
    crypto_auth_hmacsha256_state state;
    std::size_t done = 0;
    for (std::uint8_t counter = 1; done < out.size(); ++counter) {
        crypto_auth_hmacsha256_init(&state, prk.data(), prk.size());
        if (counter > 1) {
            crypto_auth_hmacsha256_update(&state, block.data(), block.size());
        }
        for (ByteView part : info) {
            crypto_auth_hmacsha256_update(&state, part.data(), part.size());
        }
        crypto_auth_hmacsha256_update(&state, &counter, 1);
        crypto_auth_hmacsha256_final(&state, block.data());
        const std::size_t take = std::min(block.size(), out.size() - done);
        std::copy_n(block.begin(), take, out.begin() + static_cast<std::ptrdiff_t>(done));
        done += take;
    }
    sodium_memzero(&state, sizeof state);
    sodium_memzero(block.data(), block.size());
}

}  // namespace vorlamen::vault::crypto
