#pragma once

// minisign public keys and signatures, and checking a file's bytes against them: Ed25519 over
// the file's BLAKE2b-512 digest ("ED") or over the file itself ("Ed"), and the global signature
// that makes the trusted comment authentic.

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace vorlamen::updates {

enum class MinisignError : std::uint8_t {
    InvalidEncoding,       // "Invalid encoding in minisign data"
    UnsupportedAlgorithm,  // "This signature algorithm is not supported by this implementation"
    UnexpectedKey,         // "The signature was created with a different key than the one ..."
    VerificationFailed,    // "The signature verification failed"
};

[[nodiscard]] std::string_view minisign_message(MinisignError error) noexcept;

struct MinisignKey {
    std::array<std::uint8_t, 8> key_id{};
    std::array<std::uint8_t, 32> public_key{};
};

struct MinisignSignature {
    bool prehashed = true;  // "ED"; false for the legacy "Ed"
    std::array<std::uint8_t, 8> key_id{};
    std::array<std::uint8_t, 64> signature{};
    std::string trusted_comment;  // the text after "trusted comment: "
    std::array<std::uint8_t, 64> global_signature{};
};

// A public key file: a comment line, then the base64 of "Ed", the key id and the key.
[[nodiscard]] std::expected<MinisignKey, MinisignError> read_minisign_key(std::string_view text);

// A signature file: the untrusted comment line, the signature line, the line beginning
// "trusted comment: " and the global signature line (a final line break is allowed; "\r\n"
// reads as "\n").
[[nodiscard]] std::expected<MinisignSignature, MinisignError> read_minisign_signature(
    std::string_view text);

// Whether `signature` by `key` covers `data` and its trusted comment.
[[nodiscard]] std::expected<void, MinisignError> verify_minisign(
    const MinisignKey& key, const MinisignSignature& signature, std::span<const std::uint8_t> data);

}  // namespace vorlamen::updates
