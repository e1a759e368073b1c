/*
 * Builds the byte strings a passkey answer consists of: the client data JSON, the signed assertion
 * and the CBOR attestation object. An assertion hashes the client data, fills the authenticator
 * data, signs the two together and stores the new counter in the passkey as its last step.
 * Refusals are returned as a PasskeyError and leave the passkey unchanged, while exhausted memory
 * throws.
 */
#include "vault/passkey/passkey_response.h"

#include <cbor.h>
#include <openssl/sha.h>

#include <cstdlib>
#include <limits>
#include <memory>
#include <new>

#include "p256_signer.h"
#include "vault/base/encoding.h"

namespace vorlamen::vault {
namespace {

void append(Bytes& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
}

void append_json_string(Bytes& out, std::string_view text) {
    constexpr std::string_view hex = "0123456789abcdef";
    out.push_back('"');
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(byte);
        } else if (byte < 0x20) {
            append(out, "\\u00");
            out.push_back(hex[byte >> 4]);
            out.push_back(hex[byte & 0x0F]);
        } else {
            out.push_back(byte);
        }
    }
    out.push_back('"');
}

std::array<std::uint8_t, SHA256_DIGEST_LENGTH> sha256(ByteView bytes) {
    std::array<std::uint8_t, SHA256_DIGEST_LENGTH> digest{};
    SHA256(bytes.data(), bytes.size(), digest.data());
    return digest;
}

// cbor_decref wants the address of the pointer and may null it; here that is only the deleter's
// own parameter.
struct CborRelease {
    void operator()(cbor_item_t* item) const noexcept { cbor_decref(&item); }
};
using CborItem = std::unique_ptr<cbor_item_t, CborRelease>;

// libcbor reports exhausted memory as a null item; like every other allocation here, that
// throws.
CborItem checked(cbor_item_t* item) {
    if (item == nullptr) {
        throw std::bad_alloc();
    }
    return CborItem(item);
}

// Key and value arrive as owners, so their references are dropped on return and on a throw alike,
// leaving the map as the holder of the pair.
void add_pair(cbor_item_t* map, CborItem key, CborItem value) {
    // The map takes its own references.
    if (!cbor_map_add(map, cbor_pair{key.get(), value.get()})) {
        throw std::bad_alloc();
    }
}

}  // namespace

std::string_view describe(PasskeyError error) noexcept {
    switch (error) {
        case PasskeyError::NotHttpsNamedSite:
            return "passkeys only work on https pages of a named site";
        case PasskeyError::ForeignRelyingParty:
            return "the page asked for a relying party it is not part of";
        case PasskeyError::NotP256Key:
            return "the stored key is not a P-256 private key";
        case PasskeyError::Random:
            return "the system random number generator failed";
    }
    return "the passkey request was refused";
}

Bytes passkey_client_data(std::string_view type, ByteView challenge, std::string_view origin) {
    Bytes out;
    // The fixed text with its quotes takes 58 bytes, so 64 covers it and the buffer need not grow
    // unless something has to be escaped.
    out.reserve(64 + type.size() + base64url_encoded_length(challenge.size()) + origin.size());
    append(out, "{\"type\":");
    append_json_string(out, type);
    append(out, ",\"challenge\":\"");
    // base64url needs no JSON escaping.
    append(out, encode_base64url(challenge));
    append(out, "\",\"origin\":");
    append_json_string(out, origin);
    append(out, ",\"crossOrigin\":false}");
    return out;
}

std::expected<PasskeyAssertion, PasskeyError> passkey_assertion(const PasskeyRequest& request,
                                                                Passkey& passkey,
                                                                ByteView challenge,
                                                                UserVerification verification) {
    // An exact comparison, made before any work; letter case is not evened out here.
    if (request.rp_id != passkey.rp_id.view()) {
        return std::unexpected(PasskeyError::ForeignRelyingParty);
    }
    PasskeyAssertion answer;
    answer.client_data_json = passkey_client_data("webauthn.get", challenge, request.origin);
    // Hashes the very bytes that are returned. The verifier hashes what it receives, so rebuilding
    // or reformatting the JSON later would break the signature.
    const auto client_data_hash = sha256(answer.client_data_json);

    const auto scalar = passkey_detail::read_p256_private_key(passkey.private_key);
    if (!scalar) {
        return std::unexpected(PasskeyError::NotP256Key);
    }

    // A counter of 0 means the authenticator keeps none; the maximum stays rather than wrap.
    std::uint32_t count = passkey.sign_count;
    // A stored 7 becomes 8, while 0 and 4294967295 stay as they are.
    if (count != 0 && count != std::numeric_limits<std::uint32_t>::max()) {
        ++count;
    }

    // A reference into the answer, so the writes below fill the result itself: the relying party
    // hash in bytes 0 to 31, the flags in byte 32, the counter in bytes 33 to 36.
    auto& data = answer.authenticator_data;
    const auto rp_id_hash = sha256(passkey.rp_id.bytes());
    std::copy(rp_id_hash.begin(), rp_id_hash.end(), data.begin());
    // Only the user-verified bit depends on the call; the other three are set every time.
    data[32] = flag_user_present | flag_backup_eligible | flag_backed_up |
               (verification == UserVerification::Verified ? flag_user_verified : 0);
    // The counter is written most significant byte first: 258 becomes 00 00 01 02.
    data[33] = static_cast<std::uint8_t>(count >> 24);
    data[34] = static_cast<std::uint8_t>(count >> 16);
    data[35] = static_cast<std::uint8_t>(count >> 8);
    data[36] = static_cast<std::uint8_t>(count);

    std::array<std::uint8_t, assertion_authenticator_data_bytes + SHA256_DIGEST_LENGTH>
        signed_data{};
    std::copy(data.begin(), data.end(), signed_data.begin());
    // The order is fixed by WebAuthn: authenticator data first, then the hash of the client data.
    std::copy(client_data_hash.begin(), client_data_hash.end(), signed_data.begin() + data.size());
    // Hashed here because sign_p256_digest expects a finished digest and does no hashing of its
    // own.
    const auto digest = sha256(signed_data);

    const auto signature = passkey_detail::sign_p256_digest(*scalar, digest);
    if (!signature) {
        return std::unexpected(PasskeyError::NotP256Key);
    }
    auto der = passkey_detail::der_signature(*signature);
    if (!der) {
        return std::unexpected(PasskeyError::NotP256Key);
    }
    answer.signature = std::move(*der);

    // Only now that the answer is complete does the stored counter move.
    passkey.sign_count = count;
    return answer;
}

Bytes passkey_attestation(ByteView authenticator_data) {
    // The map has a definite size, and adding beyond it fails. A further pair needs this number
    // raised as well.
    const CborItem map = checked(cbor_new_definite_map(3));
    // Pairs are serialized in the order they are added. The format "none" goes with an empty
    // attStmt, so the object carries no attestation signature.
    add_pair(map.get(), checked(cbor_build_string("fmt")), checked(cbor_build_string("none")));
    add_pair(map.get(), checked(cbor_build_string("attStmt")), checked(cbor_new_definite_map(0)));
    add_pair(map.get(), checked(cbor_build_string("authData")),
             checked(cbor_build_bytestring(authenticator_data.data(), authenticator_data.size())));

    unsigned char* buffer = nullptr;
    std::size_t buffer_size = 0;
    const std::size_t length = cbor_serialize_alloc(map.get(), &buffer, &buffer_size);
    // Zero signals failure, since even an empty map would take one byte.
    if (length == 0) {
        std::free(buffer);
        throw std::bad_alloc();
    }
    // `length` counts the bytes written and `buffer_size` the bytes allocated, so only the former
    // bounds the copy. The buffer came from libcbor's allocator and is released with free.
    Bytes out(buffer, buffer + length);
    std::free(buffer);
    return out;
}

}  // namespace vorlamen::vault
