// minisign key and signature files on any bytes: either reads or gives one of its errors, a
// signature that reads has its trusted comment from its third line, and checking any bytes
// against what was read never crashes. The input's first byte chooses which reader takes it.
//
// The rest of the input also makes a key pair, a message and a trusted comment; the target signs
// them as minisign does (the message or its BLAKE2b-512 hash, then the signature and the comment),
// writes both files and reads them back: every field is what was written, the message checks,
// and a message or comment changed by one byte does not.

#include <sodium.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "updates/package/minisign.h"
#include "vault/base/encoding.h"

namespace {

using namespace vorlamen;
using namespace vorlamen::updates;
using fuzz::require;

// A comment line the files can hold: no line break, no final carriage return.
std::string one_line(std::string_view text) {
    std::string line;
    for (const char c : text) {
        if (c != '\n') {
            line.push_back(c);
        }
    }
    while (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return line;
}

void written_files_read_back(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    const std::uint8_t flags = input.byte();
    std::array<std::uint8_t, crypto_sign_SEEDBYTES> seed{};
    const vault::ByteView seed_bytes = input.bytes(seed.size());
    std::copy(seed_bytes.begin(), seed_bytes.end(), seed.begin());
    std::array<std::uint8_t, 8> key_id{};
    const vault::ByteView id_bytes = input.bytes(key_id.size());
    std::copy(id_bytes.begin(), id_bytes.end(), key_id.begin());
    const std::string comment = one_line(input.sized_text());
    const std::string untrusted = one_line(input.sized_text());
    const vault::ByteView message = input.rest();
    const bool prehashed = (flags & 1) != 0;
    const std::string line_end = (flags & 2) != 0 ? "\r\n" : "\n";

    std::array<std::uint8_t, crypto_sign_PUBLICKEYBYTES> public_key{};
    std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> secret_key{};
    crypto_sign_seed_keypair(public_key.data(), secret_key.data(), seed.data());

    std::array<std::uint8_t, crypto_sign_BYTES> signature{};
    if (prehashed) {
        std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
        crypto_generichash(digest.data(), digest.size(), message.data(), message.size(), nullptr,
                           0);
        crypto_sign_detached(signature.data(), nullptr, digest.data(), digest.size(),
                             secret_key.data());
    } else {
        crypto_sign_detached(signature.data(), nullptr, message.data(), message.size(),
                             secret_key.data());
    }
    std::vector<std::uint8_t> global_input(signature.begin(), signature.end());
    global_input.insert(global_input.end(), comment.begin(), comment.end());
    std::array<std::uint8_t, crypto_sign_BYTES> global{};
    crypto_sign_detached(global.data(), nullptr, global_input.data(), global_input.size(),
                         secret_key.data());

    std::vector<std::uint8_t> key_blob{'E', 'd'};
    key_blob.insert(key_blob.end(), key_id.begin(), key_id.end());
    key_blob.insert(key_blob.end(), public_key.begin(), public_key.end());
    std::vector<std::uint8_t> signature_blob{'E', static_cast<std::uint8_t>(prehashed ? 'D' : 'd')};
    signature_blob.insert(signature_blob.end(), key_id.begin(), key_id.end());
    signature_blob.insert(signature_blob.end(), signature.begin(), signature.end());

    const std::string key_file =
        "untrusted comment: " + untrusted + line_end + vault::encode_base64(key_blob) + line_end;
    const std::string signature_file =
        "untrusted comment: " + untrusted + line_end + vault::encode_base64(signature_blob) +
        line_end + "trusted comment: " + comment + line_end + vault::encode_base64(global) +
        ((flags & 4) != 0 ? line_end : "");

    const auto key = read_minisign_key(key_file);
    require(key.has_value() && key->key_id == key_id && key->public_key == public_key);
    const auto read = read_minisign_signature(signature_file);
    require(read.has_value());
    require(read->prehashed == prehashed && read->key_id == key_id &&
            read->signature == signature && read->trusted_comment == comment &&
            read->global_signature == global);
    require(verify_minisign(*key, *read, message).has_value());

    std::vector<std::uint8_t> changed(message.begin(), message.end());
    if (!changed.empty()) {
        changed[flags % changed.size()] ^= 1U << (flags % 8);
    } else {
        changed.push_back(0);
    }
    require(verify_minisign(*key, *read, changed).error() == MinisignError::VerificationFailed);
    MinisignSignature other_comment = *read;
    other_comment.trusted_comment += "x";
    require(verify_minisign(*key, other_comment, message).error() ==
            MinisignError::VerificationFailed);
    MinisignKey other_key = *key;
    other_key.key_id[flags % 8] ^= 1;
    require(verify_minisign(other_key, *read, message).error() == MinisignError::UnexpectedKey);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    written_files_read_back(data, size);
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] % 2 == 0) {
        (void)read_minisign_key(text);
        return 0;
    }
    const auto signature = read_minisign_signature(text);
    if (!signature) {
        return 0;
    }
    require(text.find("trusted comment: " + signature->trusted_comment) != std::string_view::npos);
    MinisignKey key;
    key.key_id = signature->key_id;
    const auto checked = verify_minisign(key, *signature, std::span(data, size));
    require(!checked.has_value() && checked.error() == MinisignError::VerificationFailed);
    return 0;
}
