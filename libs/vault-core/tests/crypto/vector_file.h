#pragma once

// Readers for the published test vectors installed by Debian's python3-cryptography-vectors, and
// hex helpers for the known-answer tables.

#include <array>
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "vault/base/bytes.h"

namespace vorlamen::vault::testing {

// Lower- or upper-case hex to bytes; a bad text fails the running test and gives no bytes.
Bytes from_hex(std::string_view hex);

template <std::size_t N>
std::array<std::uint8_t, N> hex_array(std::string_view hex) {
    std::array<std::uint8_t, N> out{};
    const Bytes bytes = from_hex(hex);
    for (std::size_t i = 0; i < N && i < bytes.size(); ++i) {
        out[i] = bytes[i];
    }
    return out;
}

// The "NAME = value" records of a vector file (path relative to the package root); a record
// starts at each "COUNT" line. Missing files fail the running test.
using VectorRecord = std::map<std::string, std::string>;
std::vector<VectorRecord> read_vector_records(const std::string& relative_path);

// The non-empty lines of a vector file.
std::vector<std::string> read_vector_lines(const std::string& relative_path);

}  // namespace vorlamen::vault::testing
