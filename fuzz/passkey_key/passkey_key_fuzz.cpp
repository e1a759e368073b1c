// The passkey answers on arbitrary inputs. A first byte from 1 to 4 picks one part of them for the
// rest of the input; any other input is a stored private_key.
//
// Stored private_key bytes (any other input): passkey_assertion's only outcomes are code 2 with the
// passkey unchanged, or a DER signature with the counter advanced. That such signatures verify is
// checked by the passkey_fido2_check test over the same stored keys, the target's seeds.
//
// The PKCS#8 reading happens inside OpenSSL, which is not instrumented, so the other parts hand
// our code its values directly:
//   1  a private scalar (32 bytes) in an unencrypted PKCS#8 P-256 key, then the challenge: the key
//      signs exactly when the scalar lies in 1 to n-1, and the signature verifies (OpenSSL) over
//      the authenticator data and the client data's hash
//   2  client data texts (a sized type, a sized challenge, then the origin): exactly the header's
//      JSON, escapes and all
//   3  a request (flags, a sized request rp_id, a sized passkey rp_id, a 4-byte counter, then the
//      origin) with a fixed key: refused only for another rp_id, passkey then unchanged; else the
//      flags, the rp_id's hash and the counter's rule
//   4  authenticator data: the "none" attestation object around it, with the shortest heads

#include <openssl/evp.h>
#include <openssl/sha.h>
#include <openssl/x509.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "vault/base/encoding.h"
#include "vault/passkey/passkey_response.h"

namespace {

using namespace vorlamen::vault;

using vorlamen::fuzz::FuzzInput;
using vorlamen::fuzz::require;

// SEQUENCE { INTEGER, INTEGER } with short lengths, each integer 1 to 33 bytes, nothing after.
bool is_der_signature(const Bytes& der) {
    if (der.size() < 8 || der[0] != 0x30 || der[1] != der.size() - 2) {
        return false;
    }
    std::size_t at = 2;
    for (int i = 0; i < 2; ++i) {
        if (at + 2 > der.size() || der[at] != 0x02 || der[at + 1] < 1 || der[at + 1] > 33) {
            return false;
        }
        at += 2 + der[at + 1];
    }
    return at == der.size();
}

void stored_key(ByteView private_key) {
    Passkey passkey;
    passkey.rp_id = SecretString("example.com");
    passkey.private_key = SecretBytes(private_key);
    passkey.sign_count = 5;
    const Passkey before = passkey;
    const std::uint8_t challenge[32] = {1, 2, 3};

    const auto answer = passkey_assertion({"example.com", "https://example.com"}, passkey,
                                          challenge, UserVerification::NotVerified);
    if (!answer) {
        require(answer.error() == PasskeyError::NotP256Key && passkey == before);
        return;
    }
    require(passkey.sign_count == 6 && answer->authenticator_data[32] == 0x19 &&
            is_der_signature(answer->signature));
}

// PrivateKeyInfo { version 0, id-ecPublicKey with prime256v1, ECPrivateKey { version 1, the
// 32-byte scalar } } (RFC 5208, RFC 5915), without the optional public key.
constexpr std::array<std::uint8_t, 35> pkcs8_p256_prefix{
    0x30, 0x41, 0x02, 0x01, 0x00, 0x30, 0x13, 0x06, 0x07, 0x2a, 0x86, 0x48,
    0xce, 0x3d, 0x02, 0x01, 0x06, 0x08, 0x2a, 0x86, 0x48, 0xce, 0x3d, 0x03,
    0x01, 0x07, 0x04, 0x27, 0x30, 0x25, 0x02, 0x01, 0x01, 0x04, 0x20};
// The order n of the P-256 group (SEC 2, section 2.4.2).
constexpr std::array<std::uint8_t, 32> p256_order{
    0xff, 0xff, 0xff, 0xff, 0x00, 0x00, 0x00, 0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
    0xbc, 0xe6, 0xfa, 0xad, 0xa7, 0x17, 0x9e, 0x84, 0xf3, 0xb9, 0xca, 0xc2, 0xfc, 0x63, 0x25, 0x51};

Bytes pkcs8_of(const std::array<std::uint8_t, 32>& scalar) {
    Bytes der(pkcs8_p256_prefix.begin(), pkcs8_p256_prefix.end());
    der.insert(der.end(), scalar.begin(), scalar.end());
    return der;
}

std::array<std::uint8_t, SHA256_DIGEST_LENGTH> sha256(ByteView bytes) {
    std::array<std::uint8_t, SHA256_DIGEST_LENGTH> digest{};
    SHA256(bytes.data(), bytes.size(), digest.data());
    return digest;
}

// ECDSA P-256 with SHA-256 over authenticator data, then the client data's hash, by OpenSSL.
bool verifies(ByteView pkcs8, const PasskeyAssertion& answer) {
    const unsigned char* cursor = pkcs8.data();
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        d2i_AutoPrivateKey(nullptr, &cursor, static_cast<long>(pkcs8.size())), EVP_PKEY_free);
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                          EVP_MD_CTX_free);
    if (!key || !context ||
        EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1) {
        return false;
    }
    Bytes signed_data(answer.authenticator_data.begin(), answer.authenticator_data.end());
    const auto client_data_hash = sha256(answer.client_data_json);
    signed_data.insert(signed_data.end(), client_data_hash.begin(), client_data_hash.end());
    return EVP_DigestVerify(context.get(), answer.signature.data(), answer.signature.size(),
                            signed_data.data(), signed_data.size()) == 1;
}

void private_scalar(FuzzInput& input) {
    std::array<std::uint8_t, 32> scalar{};
    const ByteView taken = input.bytes(scalar.size());
    std::copy(taken.begin(), taken.end(), scalar.begin());
    const ByteView challenge = input.rest();
    const Bytes pkcs8 = pkcs8_of(scalar);

    Passkey passkey;
    passkey.rp_id = SecretString("example.com");
    passkey.private_key = SecretBytes(ByteView(pkcs8));
    passkey.sign_count = 0;
    const auto answer = passkey_assertion({"example.com", "https://example.com"}, passkey,
                                          challenge, UserVerification::Verified);
    const bool in_range =
        std::any_of(scalar.begin(), scalar.end(), [](auto b) { return b != 0; }) &&
        scalar < p256_order;
    require(answer.has_value() == in_range);
    if (!answer) {
        require(answer.error() == PasskeyError::NotP256Key);
        return;
    }
    require(passkey.sign_count == 0 && answer->authenticator_data[32] == 0x1d);
    require(is_der_signature(answer->signature) && verifies(pkcs8, *answer));
    require(answer->client_data_json ==
            passkey_client_data("webauthn.get", challenge, "https://example.com"));
}

void append_json_string(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            constexpr std::string_view hex = "0123456789abcdef";
            out += "\\u00";
            out += hex[byte >> 4];
            out += hex[byte & 0x0f];
        } else {
            out += c;
        }
    }
    out += '"';
}

void client_data(FuzzInput& input) {
    const std::string_view type = input.sized_text();
    const ByteView challenge = input.sized_bytes();
    const std::string_view origin = input.rest_text();
    std::string expected = "{\"type\":";
    append_json_string(expected, type);
    expected += ",\"challenge\":\"" + encode_base64url(challenge) + "\",\"origin\":";
    append_json_string(expected, origin);
    expected += ",\"crossOrigin\":false}";
    const Bytes written = passkey_client_data(type, challenge, origin);
    require(FuzzInput::as_text(written) == expected);
}

// P-256 private scalar 0x0101...01.
Bytes fixed_key() {
    std::array<std::uint8_t, 32> scalar{};
    scalar.fill(0x01);
    return pkcs8_of(scalar);
}

void request(FuzzInput& input) {
    const std::uint8_t flags = input.byte();
    const std::string_view request_rp_id = input.sized_text();
    const std::string_view stored_rp_id = input.sized_text();
    std::uint32_t count = 0;
    for (int i = 0; i < 4; ++i) {
        count = (count << 8) | input.byte();
    }
    const std::string origin(input.rest_text());
    const UserVerification verification =
        (flags & 1) ? UserVerification::Verified : UserVerification::NotVerified;
    const std::uint8_t challenge[16] = {flags};

    Passkey passkey;
    passkey.rp_id = SecretString(stored_rp_id);
    passkey.private_key = SecretBytes(ByteView(fixed_key()));
    passkey.sign_count = count;
    const Passkey before = passkey;
    const auto answer =
        passkey_assertion({request_rp_id, origin}, passkey, challenge, verification);
    require(answer.has_value() == (request_rp_id == stored_rp_id));
    if (!answer) {
        require(answer.error() == PasskeyError::ForeignRelyingParty && passkey == before);
        return;
    }
    const std::uint32_t expected_count =
        count == 0 || count == std::numeric_limits<std::uint32_t>::max() ? count : count + 1;
    require(passkey.sign_count == expected_count);
    const auto& data = answer->authenticator_data;
    const auto rp_id_hash = sha256(as_bytes(stored_rp_id));
    require(std::equal(rp_id_hash.begin(), rp_id_hash.end(), data.begin()));
    require(data[32] == (verification == UserVerification::Verified ? 0x1d : 0x19));
    require((std::uint32_t{data[33]} << 24 | std::uint32_t{data[34]} << 16 |
             std::uint32_t{data[35]} << 8 | data[36]) == expected_count);
    require(answer->client_data_json == passkey_client_data("webauthn.get", challenge, origin));
}

void attestation(FuzzInput& input) {
    const ByteView data = input.rest();
    const std::string_view start =
        "\xa3\x63"
        "fmt\x64"
        "none\x67"
        "attStmt\xa0\x68"
        "authData";
    Bytes expected(start.begin(), start.end());
    const std::size_t n = data.size();
    if (n < 24) {
        expected.push_back(static_cast<std::uint8_t>(0x40 | n));
    } else if (n < 0x100) {
        expected.insert(expected.end(), {0x58, static_cast<std::uint8_t>(n)});
    } else if (n < 0x10000) {
        expected.insert(expected.end(),
                        {0x59, static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)});
    } else {
        expected.insert(
            expected.end(),
            {0x5a, static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
             static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)});
    }
    expected.insert(expected.end(), data.begin(), data.end());
    require(passkey_attestation(data) == expected);
}

constexpr std::array parts{private_scalar, client_data, request, attestation};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0 && data[0] >= 1 && data[0] <= parts.size()) {
        FuzzInput input(data + 1, size - 1);
        parts[data[0] - 1](input);
        return 0;
    }
    stored_key(ByteView(data, size));
    return 0;
}
