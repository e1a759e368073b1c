// Blobs from the store or the server under fixed keys. The first byte picks the opener: 0 a
// wrapped key (split, then HPKE open), 1 a keyset copy, 2 an item body, 3 a statement (64-byte
// signature, then the transcript). Each returns a value or its defined error, never a crash, and
// a refusal is always the one error that opener reports.

#include <array>
#include <cstdint>
#include <cstdlib>

#include "fuzz_check.h"
#include "vault/crypto/hpke.h"
#include "vault/crypto/item_crypto.h"
#include "vault/crypto/keyset.h"
#include "vault/crypto/statements.h"

namespace sealed_inputs {

using namespace vorlamen::vault;

constexpr std::array<std::uint8_t, 32> recipient_secret = {
    0x80, 0x57, 0x99, 0x1e, 0xef, 0x8f, 0x1f, 0x1a, 0xf1, 0x8f, 0x4a, 0x94, 0x91, 0xd1, 0x6a, 0x1c,
    0xe3, 0x33, 0xf6, 0x95, 0xd4, 0xdb, 0x8e, 0x38, 0xda, 0x75, 0x97, 0x5c, 0x44, 0x78, 0xe0, 0xfb};
constexpr std::array<std::uint8_t, 32> symmetric_key = {1, 2, 3, 4, 5, 6, 7, 8};
constexpr std::array<std::uint8_t, 32> signing_seed = {9, 8, 7, 6, 5, 4, 3, 2, 1};
constexpr IdBytes account_id = {0xa1, 0xa2, 0xa3};
const ItemId item_id(IdBytes{0x11, 0x22, 0x33});
constexpr std::uint64_t version = 3;

inline Transcript wrap_info() {
    return Transcript("vorlamen/item-key/v1").push(item_id).push_u64(1);
}
inline EpochKey item_key() {
    return EpochKey{SecretBytes(ByteView(symmetric_key)), 1};
}

using vorlamen::fuzz::require;

}  // namespace sealed_inputs

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace sealed_inputs;
    if (size == 0) {
        return 0;
    }
    const ByteView blob(data + 1, size - 1);
    switch (data[0] % 4) {
        case 0: {
            auto wrapped = split_wrapped_key(blob);
            require(wrapped.has_value() == (blob.size() > hpke_enc_bytes));
            if (wrapped) {
                auto opened = hpke_open(recipient_secret, wrap_info(), *wrapped);
                require(opened || opened.error() == VaultErrorKind::Corrupted);
            }
            break;
        }
        case 1: {
            auto sealed = split_sealed(blob);
            if (sealed) {
                auto keyset = open_keyset(*sealed, symmetric_key, account_id, version);
                require(keyset || keyset.error() == VaultErrorKind::WrongPassword ||
                        keyset.error() == VaultErrorKind::Corrupted);
            }
            break;
        }
        case 2: {
            auto body = open_item(item_key(), item_id, version, blob);
            require(body || body.error() == VaultErrorKind::Corrupted);
            break;
        }
        default: {
            const std::size_t signature_size = std::min<std::size_t>(blob.size(), signature_bytes);
            const PublicKey signer = SigningKey::from_seed(signing_seed).public_key();
            auto verified =
                verify_statement(signer, blob.subspan(signature_size), blob.first(signature_size));
            require(verified || verified.error() == VaultErrorKind::BadSignature);
            // The same bytes as a public key: any length is a defined refusal.
            auto as_key = verify_statement(blob.first(std::min<std::size_t>(blob.size(), 32)), blob,
                                           blob.first(signature_size));
            require(as_key || as_key.error() == VaultErrorKind::BadSignature ||
                    as_key.error() == VaultErrorKind::Corrupted);
            break;
        }
    }
    return 0;
}
