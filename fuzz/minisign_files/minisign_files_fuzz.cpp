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
#include "minisign_writer.h"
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

    fuzz::MinisignParts parts;
    parts.seed = seed;
    parts.key_id = key_id;
    parts.prehashed = prehashed;
    parts.trusted_comment = comment;
    parts.untrusted_key_comment = untrusted;
    parts.untrusted_signature_comment = untrusted;
    parts.line_end = line_end;
    parts.final_line_end = (flags & 4) != 0;
    const fuzz::MinisignFiles files = fuzz::write_minisign(parts, message);
    const auto& [key_file, signature_file, public_key, signature, global] = files;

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
