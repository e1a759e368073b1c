#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "vault/base/bytes.h"

namespace vorlamen::vault {

// The position of `key` in a record's key list, or the list's length for any other key. Exact
// bytes: case matters, nothing is trimmed, no aliases; lengths are compared before bytes.
template <std::size_t N>
[[nodiscard]] constexpr std::size_t field_index_in(const std::array<std::string_view, N>& keys,
                                                   std::string_view key) noexcept {
    for (std::size_t i = 0; i < N; ++i) {
        if (keys[i].size() == key.size() && keys[i] == key) {
            return i;
        }
    }
    return N;
}

template <std::size_t N>
[[nodiscard]] std::size_t field_index_in(const std::array<std::string_view, N>& keys,
                                         ByteView key) noexcept {
    return field_index_in(keys,
                          std::string_view(reinterpret_cast<const char*>(key.data()), key.size()));
}

}  // namespace vorlamen::vault
