/*
 * Turns minisign key and signature text into fixed-size records and checks data against them with
 * libsodium. Both readers split the text into lines, decode base64 to an exact length and then cut
 * the bytes at fixed offsets. `verify_minisign` takes the two records, compares key ids, then
 * checks the signature of the data and last the global signature over the trusted comment. Nothing
 * is kept between calls, and failures are enum values that `minisign_message` turns into text.
 */
#include "updates/package/minisign.h"

#include <sodium.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "vault/base/encoding.h"

namespace vorlamen::updates {
namespace {

// The closing space belongs to the prefix; what follows these 17 characters is the signed comment.
constexpr std::string_view trusted_prefix = "trusted comment: ";

// The lines of `text`: split at "\n", each without a final "\r"; one final empty line (the
// file's last line break) dropped.
std::vector<std::string_view> lines_of(std::string_view text) {
    // The views point into `text`, which must outlive them. "a\r\nb\n" splits into "a", "b" and an
    // empty line that is dropped, leaving two. A second line break at the end would leave three,
    // and the readers' exact line counts then refuse the text.
    std::vector<std::string_view> lines;
    while (true) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        if (end == std::string_view::npos) {
            break;
        }
        text.remove_prefix(end + 1);
    }
    if (lines.size() > 1 && lines.back().empty()) {
        lines.pop_back();
    }
    return lines;
}

// Demanding the exact size here is what lets the readers index and copy at fixed offsets without
// further checks.
std::optional<vault::Bytes> decoded(std::string_view line, std::size_t size) {
    auto bytes = vault::decode_base64(line);
    if (!bytes || bytes->size() != size) {
        return std::nullopt;
    }
    return std::move(*bytes);
}

}  // namespace

std::string_view minisign_message(MinisignError error) noexcept {
    switch (error) {
        case MinisignError::InvalidEncoding:
            return "Invalid encoding in minisign data";
        case MinisignError::UnsupportedAlgorithm:
            return "This signature algorithm is not supported by this implementation";
        case MinisignError::UnexpectedKey:
            return "The signature was created with a different key than the one provided";
        case MinisignError::VerificationFailed:
            return "The signature verification failed";
    }
    // Reached for a value outside the enum; it reads as a failure.
    return "The signature verification failed";
}

std::expected<MinisignKey, MinisignError> read_minisign_key(std::string_view text) {
    const std::vector<std::string_view> lines = lines_of(text);
    if (lines.size() != 2) {
        return std::unexpected(MinisignError::InvalidEncoding);
    }
    // 42 bytes are 2 of algorithm, 8 of key id and 32 of Ed25519 key, so the copies below start at
    // 2 and 10. The comment in `lines[0]` is not looked at.
    const auto bytes = decoded(lines[1], 42);
    if (!bytes) {
        return std::unexpected(MinisignError::InvalidEncoding);
    }
    if ((*bytes)[0] != 'E' || (*bytes)[1] != 'd') {
        return std::unexpected(MinisignError::UnsupportedAlgorithm);
    }
    MinisignKey key;
    std::copy_n(bytes->begin() + 2, 8, key.key_id.begin());
    std::copy_n(bytes->begin() + 10, 32, key.public_key.begin());
    return key;
}

std::expected<MinisignSignature, MinisignError> read_minisign_signature(std::string_view text) {
    const std::vector<std::string_view> lines = lines_of(text);
    if (lines.size() != 4 || !lines[2].starts_with(trusted_prefix)) {
        return std::unexpected(MinisignError::InvalidEncoding);
    }
    // 74 bytes are 2 of algorithm, 8 of key id and 64 of signature; the global signature is 64
    // bare bytes. Both are decoded before the algorithm is judged, so a damaged global line is
    // reported as an encoding error whatever the algorithm.
    const auto signature = decoded(lines[1], 74);
    const auto global = decoded(lines[3], 64);
    if (!signature || !global) {
        return std::unexpected(MinisignError::InvalidEncoding);
    }
    MinisignSignature read;
    const std::uint8_t first = (*signature)[0];
    const std::uint8_t second = (*signature)[1];
    if (first == 'E' && second == 'D') {
        read.prehashed = true;
    } else if (first == 'E' && second == 'd') {
        read.prehashed = false;
    } else {
        return std::unexpected(MinisignError::UnsupportedAlgorithm);
    }
    std::copy_n(signature->begin() + 2, 8, read.key_id.begin());
    std::copy_n(signature->begin() + 10, 64, read.signature.begin());
    // Kept byte for byte, with no trimming beyond the line ending, because the global signature
    // covers exactly these bytes.
    read.trusted_comment = std::string(lines[2].substr(trusted_prefix.size()));
    std::copy_n(global->begin(), 64, read.global_signature.begin());
    return read;
}

std::expected<void, MinisignError> verify_minisign(const MinisignKey& key,
                                                   const MinisignSignature& signature,
                                                   std::span<const std::uint8_t> data) {
    // The id is a label outside the signed bytes: a mismatch gives a clearer error early, but a
    // match proves nothing until the signatures are checked.
    if (signature.key_id != key.key_id) {
        return std::unexpected(MinisignError::UnexpectedKey);
    }
    // Starts as a failure; libsodium reports a valid signature as 0.
    int checked = -1;
    if (signature.prehashed) {
        // The digest must be the full 64 bytes. BLAKE2b mixes its output length into the hash, so
        // a shorter one would not be a prefix of this and no signature would match.
        std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
        crypto_generichash(digest.data(), digest.size(), data.data(), data.size(), nullptr, 0);
        checked = crypto_sign_verify_detached(signature.signature.data(), digest.data(),
                                              digest.size(), key.public_key.data());
    } else {
        checked = crypto_sign_verify_detached(signature.signature.data(), data.data(), data.size(),
                                              key.public_key.data());
    }
    if (checked != 0) {
        return std::unexpected(MinisignError::VerificationFailed);
    }
    // The global signature covers the 64 signature bytes followed by the comment, so a 30-byte
    // comment makes a 94-byte message. Including the signature ties the comment to it: a comment
    // taken from another signature by the same key fails here.
    std::vector<std::uint8_t> global(signature.signature.begin(), signature.signature.end());
    global.insert(global.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
    if (crypto_sign_verify_detached(signature.global_signature.data(), global.data(), global.size(),
                                    key.public_key.data()) != 0) {
        return std::unexpected(MinisignError::VerificationFailed);
    }
    return {};
}

}  // namespace vorlamen::updates
