/*
 * Builds a matching key file and signature file in memory, so a reader can be tested against known
 * fields. The caller fills in the parts, and one call returns both texts along with the raw public
 * key and signatures that went into them. Nothing is random: the same parts and message give the
 * same files.
 */
#pragma once

// minisign key and signature files written as minisign writes them: an Ed25519 key pair from a
// seed signs the message (or its BLAKE2b-512 hash), then the signature and the trusted comment.

#include <sodium.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "vault/base/encoding.h"

namespace vorlamen::fuzz {

struct MinisignParts {
    std::array<std::uint8_t, crypto_sign_SEEDBYTES> seed{};
    // Copied as it is into both blobs, not derived from the key pair.
    std::array<std::uint8_t, 8> key_id{};
    bool prehashed = true;
    std::string trusted_comment;
    std::string untrusted_key_comment = "key";
    std::string untrusted_signature_comment = "signature";
    std::string line_end = "\n";
    bool final_line_end = true;  // after the signature file's last line
};

// The minisign fuzz target unpacks this by position, so the order of the fields matters.
struct MinisignFiles {
    std::string key_file;
    std::string signature_file;
    std::array<std::uint8_t, crypto_sign_PUBLICKEYBYTES> public_key{};
    std::array<std::uint8_t, crypto_sign_BYTES> signature{};
    std::array<std::uint8_t, crypto_sign_BYTES> global_signature{};
};

// Comments go in unescaped: a line break in one would shift the lines after it.
inline MinisignFiles write_minisign(const MinisignParts& parts, vault::ByteView message) {
    MinisignFiles files;
    std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> secret_key{};
    crypto_sign_seed_keypair(files.public_key.data(), secret_key.data(), parts.seed.data());
    if (parts.prehashed) {
        // 64 bytes, hashed without a key.
        std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
        crypto_generichash(digest.data(), digest.size(), message.data(), message.size(), nullptr,
                           0);
        crypto_sign_detached(files.signature.data(), nullptr, digest.data(), digest.size(),
                             secret_key.data());
    } else {
        crypto_sign_detached(files.signature.data(), nullptr, message.data(), message.size(),
                             secret_key.data());
    }
    // Signs the 64 signature bytes followed by the comment's own bytes, without its "trusted
    // comment: " label or line end, which ties the comment to this signature.
    std::vector<std::uint8_t> global_input(files.signature.begin(), files.signature.end());
    global_input.insert(global_input.end(), parts.trusted_comment.begin(),
                        parts.trusted_comment.end());
    crypto_sign_detached(files.global_signature.data(), nullptr, global_input.data(),
                         global_input.size(), secret_key.data());
    // Wiped only after the second signature, which still needs it.
    sodium_memzero(secret_key.data(), secret_key.size());

    // 2 + 8 + 32 = 42 bytes before base64.
    std::vector<std::uint8_t> key_blob{'E', 'd'};
    key_blob.insert(key_blob.end(), parts.key_id.begin(), parts.key_id.end());
    key_blob.insert(key_blob.end(), files.public_key.begin(), files.public_key.end());
    // The second letter tells a reader whether the hash ('D') or the message itself ('d') was
    // signed; the key blob has 'd' either way. 2 + 8 + 64 = 74 bytes.
    std::vector<std::uint8_t> signature_blob{
        'E', static_cast<std::uint8_t>(parts.prehashed ? 'D' : 'd')};
    signature_blob.insert(signature_blob.end(), parts.key_id.begin(), parts.key_id.end());
    signature_blob.insert(signature_blob.end(), files.signature.begin(), files.signature.end());

    const std::string& end = parts.line_end;
    files.key_file = "untrusted comment: " + parts.untrusted_key_comment + end +
                     vault::encode_base64(key_blob) + end;
    files.signature_file =
        "untrusted comment: " + parts.untrusted_signature_comment + end +
        vault::encode_base64(signature_blob) + end + "trusted comment: " + parts.trusted_comment +
        end + vault::encode_base64(files.global_signature) + (parts.final_line_end ? end : "");
    return files;
}

}  // namespace vorlamen::fuzz
