#pragma once

#include <cstdint>
#include <expected>
#include <string_view>

#include "platform/random_bytes.h"
#include "vault/base/bytes.h"
#include "vault/base/item_id.h"
#include "vault/base/secret.h"
#include "vault/base/transcript.h"
#include "vault/base/vault_error.h"
#include "vault/crypto/epoch_key.h"
#include "vault/crypto/keyset.h"

namespace vorlamen::vault {

// Associated data of item bodies (64 bytes), conflict bodies (73) and named records (58 + name).
[[nodiscard]] Transcript item_transcript(const ItemId& item_id, std::uint64_t item_version,
                                         std::uint64_t key_epoch);
[[nodiscard]] Transcript item_conflict_transcript(const ItemId& item_id, std::uint64_t item_version,
                                                  std::uint64_t key_epoch);
[[nodiscard]] Transcript record_transcript(const IdBytes& account_id, std::string_view record_name,
                                           std::uint64_t record_version);

// An item body sealed as the server stores it: padded with spaces to a multiple of 512 bytes
// (at least 512), one blob of nonce then ciphertext, bound to the item id, version and the key's
// epoch. Random when the generator fails; Corrupted for a key that is not 32 bytes.
[[nodiscard]] std::expected<Bytes, VaultError> seal_item(
    const EpochKey& item_key, const ItemId& item_id, std::uint64_t item_version, ByteView body,
    platform::RandomSource& random = platform::system_random());

// The padded body (trailing spaces kept; JSON readers skip them). Corrupted for a blob shorter
// than 24 bytes, a wrong key, epoch, id or version, or any changed byte.
[[nodiscard]] std::expected<SecretBytes, VaultError> open_item(const EpochKey& item_key,
                                                               const ItemId& item_id,
                                                               std::uint64_t item_version,
                                                               ByteView blob);

// The same for the body of a conflict copy; the two kinds never open as each other.
[[nodiscard]] std::expected<Bytes, VaultError> seal_item_conflict(
    const EpochKey& item_key, const ItemId& item_id, std::uint64_t item_version, ByteView body,
    platform::RandomSource& random = platform::system_random());
[[nodiscard]] std::expected<SecretBytes, VaultError> open_item_conflict(const EpochKey& item_key,
                                                                        const ItemId& item_id,
                                                                        std::uint64_t item_version,
                                                                        ByteView blob);

// A named record of the account (such as "security") under the keyset's record key, unpadded,
// one blob of nonce then ciphertext. Errors as for item bodies.
[[nodiscard]] std::expected<Bytes, VaultError> seal_record(
    const Keyset& keyset, const IdBytes& account_id, std::string_view record_name,
    std::uint64_t record_version, ByteView plaintext,
    platform::RandomSource& random = platform::system_random());
[[nodiscard]] std::expected<SecretBytes, VaultError> open_record(const Keyset& keyset,
                                                                 const IdBytes& account_id,
                                                                 std::string_view record_name,
                                                                 std::uint64_t record_version,
                                                                 ByteView blob);

}  // namespace vorlamen::vault
