/*
 * Seals and opens item bodies, conflict copies of items and named account records with symmetric
 * keys. Each public function builds a transcript that says what the blob is and which version it
 * has, then hands it with the key to a shared helper. The transcript is rebuilt when opening, so a
 * blob opens only with the same identity, version and, for items, key epoch it was sealed with.
 * Item bodies are padded before sealing; records are sealed without that step.
 */
#include "vault/crypto/item_crypto.h"

#include "crypto_internal.h"
#include "vault/base/sealed_box.h"

namespace vorlamen::vault {
namespace {

// Items and conflict copies share this field order and differ only in the label. Changing the
// order or adding a field makes existing blobs of both kinds unreadable, so such a change needs
// new labels.
Transcript body_transcript(std::string_view label, const ItemId& item_id,
                           std::uint64_t item_version, std::uint64_t key_epoch) {
    Transcript transcript(label);
    transcript.push(item_id).push_u64(item_version).push_u64(key_epoch);
    return transcript;
}

std::expected<Bytes, VaultError> seal_body(const EpochKey& item_key, const Transcript& transcript,
                                           ByteView body, platform::RandomSource& random) {
    // key_of gives either a usable key or an error, and the error goes back to the caller before
    // anything is sealed.
    auto key = crypto::key_of(item_key.key);
    if (!key) {
        return std::unexpected(key.error());
    }
    return seal_padded(*key, transcript, body, random);
}

// The one way back for item bodies, conflict copies and records. Errors from the key, from
// splitting the blob and from opening it are passed on as they are, so callers can see different
// kinds.
std::expected<SecretBytes, VaultError> open_blob(const SecretBytes& key_material,
                                                 const Transcript& transcript, ByteView blob) {
    auto key = crypto::key_of(key_material);
    if (!key) {
        return std::unexpected(key.error());
    }
    auto sealed = split_sealed(blob);
    if (!sealed) {
        return std::unexpected(sealed.error());
    }
    return open_sealed(*key, transcript, *sealed);
}

}  // namespace

Transcript item_transcript(const ItemId& item_id, std::uint64_t item_version,
                           std::uint64_t key_epoch) {
    return body_transcript("vorlamen/item/v2", item_id, item_version, key_epoch);
}

// The separate label stops a conflict copy from being opened as the item itself, even when id,
// version, epoch and key are all the same.
Transcript item_conflict_transcript(const ItemId& item_id, std::uint64_t item_version,
                                    std::uint64_t key_epoch) {
    return body_transcript("vorlamen/item-conflict/v1", item_id, item_version, key_epoch);
}

// Records have no key epoch in their transcript, since record_key is a plain secret of the keyset
// and carries none. The name is included, so a blob stored under one record name does not open
// under another.
Transcript record_transcript(const IdBytes& account_id, std::string_view record_name,
                             std::uint64_t record_version) {
    Transcript transcript("vorlamen/record/v2");
    transcript.push(account_id).push(record_name).push_u64(record_version);
    return transcript;
}

std::expected<Bytes, VaultError> seal_item(const EpochKey& item_key, const ItemId& item_id,
                                           std::uint64_t item_version, ByteView body,
                                           platform::RandomSource& random) {
    // The epoch comes from item_key itself and not from a parameter, so the transcript names the
    // epoch of the key in use. The blob is returned without the epoch being added here, so the
    // caller must know which EpochKey to open it with.
    return seal_body(item_key, item_transcript(item_id, item_version, item_key.epoch), body,
                     random);
}

std::expected<SecretBytes, VaultError> open_item(const EpochKey& item_key, const ItemId& item_id,
                                                 std::uint64_t item_version, ByteView blob) {
    // A blob sealed as version 7 fails to open when version 8 is asked for, so an older body
    // cannot stand in for a newer one.
    return open_blob(item_key.key, item_transcript(item_id, item_version, item_key.epoch), blob);
}

std::expected<Bytes, VaultError> seal_item_conflict(const EpochKey& item_key, const ItemId& item_id,
                                                    std::uint64_t item_version, ByteView body,
                                                    platform::RandomSource& random) {
    return seal_body(item_key, item_conflict_transcript(item_id, item_version, item_key.epoch),
                     body, random);
}

std::expected<SecretBytes, VaultError> open_item_conflict(const EpochKey& item_key,
                                                          const ItemId& item_id,
                                                          std::uint64_t item_version,
                                                          ByteView blob) {
    return open_blob(item_key.key, item_conflict_transcript(item_id, item_version, item_key.epoch),
                     blob);
}

std::expected<Bytes, VaultError> seal_record(const Keyset& keyset, const IdBytes& account_id,
                                             std::string_view record_name,
                                             std::uint64_t record_version, ByteView plaintext,
                                             platform::RandomSource& random) {
    auto key = crypto::key_of(keyset.record_key);
    if (!key) {
        return std::unexpected(key.error());
    }
    // Takes the random nonce path and not seal_padded, so the length of the blob follows the
    // length of the plaintext.
    auto sealed = seal_with_random_nonce(
        *key, record_transcript(account_id, record_name, record_version), plaintext, random);
    if (!sealed) {
        return std::unexpected(sealed.error());
    }
    return sealed->to_blob();
}

std::expected<SecretBytes, VaultError> open_record(const Keyset& keyset, const IdBytes& account_id,
                                                   std::string_view record_name,
                                                   std::uint64_t record_version, ByteView blob) {
    return open_blob(keyset.record_key, record_transcript(account_id, record_name, record_version),
                     blob);
}

}  // namespace vorlamen::vault
