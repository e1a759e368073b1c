#pragma once

// Stored keys from tests/passkey/data/keys and an independent check of signatures.

#include <openssl/evp.h>
#include <openssl/sha.h>
#include <openssl/x509.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include "vault/base/bytes.h"
#include "vault/base/secret.h"

namespace vorlamen::vault::passkey_test {

inline SecretBytes key_file(std::string_view name) {
    std::ifstream file(
        std::string(VORLAMEN_PASSKEY_TEST_DATA_DIR) + "/keys/" + std::string(name) + ".der",
        std::ios::binary);
    const Bytes bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    return SecretBytes(ByteView(bytes));
}

// OpenSSL's own ECDSA verification of a DER signature over `message` with SHA-256, using the
// public key of the PKCS#8 private key (computed from the scalar when the file has none).
inline bool openssl_verifies(const SecretBytes& pkcs8, ByteView message, ByteView der) {
    const unsigned char* cursor = pkcs8.data();
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        d2i_AutoPrivateKey(nullptr, &cursor, static_cast<long>(pkcs8.size())), &EVP_PKEY_free);
    if (!key) {
        return false;
    }
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                          &EVP_MD_CTX_free);
    return EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get()) == 1 &&
           EVP_DigestVerify(context.get(), der.data(), der.size(), message.data(),
                            message.size()) == 1;
}

inline Bytes sha256(ByteView bytes) {
    Bytes digest(SHA256_DIGEST_LENGTH);
    SHA256(bytes.data(), bytes.size(), digest.data());
    return digest;
}

}  // namespace vorlamen::vault::passkey_test
