#pragma once

// Records of circles (spaces and groups) that other records carry: a key grant, and a circle's
// public key as an item's access list names it. The readers check form only; lengths and
// signatures are judged by the key ring and the grant checks that use them.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vault/base/bytes.h"
#include "vault/base/read_error.h"
#include "vault/base/transcript.h"

namespace vorlamen::sync {

// One circle key wrapped for one grantee and signed by the granter. Only the object form; where a
// grant is optional, null stands for no grant. "granteeKeyEpoch" is an integer, null or absent;
// the other four are required.
struct KeyWrapJson {
    std::uint64_t key_epoch = 0;
    std::optional<std::uint64_t> grantee_key_epoch;
    vault::Bytes wrapped_key;
    vault::IdBytes wrapped_by{};
    vault::Bytes signature;
    friend bool operator==(const KeyWrapJson&, const KeyWrapJson&) = default;
};

// A group or a space with its current public key, as an access list names it; array form of
// exactly eight values. "system" (false) and "members" (unsigned 32-bit, 0) may be absent but are
// never null; the other six are required.
struct CircleKeyJson {
    vault::IdBytes id{};
    std::string name;
    std::uint64_t key_epoch = 0;
    vault::Bytes public_key;
    vault::Bytes public_key_signature;
    vault::IdBytes signed_by{};
    bool system = false;
    std::uint32_t members = 0;
    friend bool operator==(const CircleKeyJson&, const CircleKeyJson&) = default;
};

// A JSON array of `CircleKeyJson`, in array order; one bad element refuses the list.
[[nodiscard]] std::expected<std::vector<CircleKeyJson>, vault::ReadError> read_circle_key_list(
    std::string_view text);

}  // namespace vorlamen::sync
