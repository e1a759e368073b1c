#pragma once

// The everyone group of a space: made on this device (its id and key pair), its key granted to
// the space and to every eligible member, its public key signed, all posted in one request.

#include <expected>

#include "platform/random_bytes.h"
#include "sync/account/account_service.h"
#include "sync/client/api_client.h"
#include "sync/client/client_error.h"
#include "sync/records/shared_vault.h"
#include "sync/spaces/spaces.h"
#include "vault/base/transcript.h"
#include "vault/base/vault_error.h"

namespace vorlamen::sync {

// A version-4 UUID from 16 bytes of `random`; Vault(Random) when the source fails.
[[nodiscard]] std::expected<vault::IdBytes, vault::VaultError> new_random_id(
    platform::RandomSource& random = platform::system_random());

// Sets up `space`'s everyone group: a new id and X25519 key at epoch 1, under the vault's lock
// the key wrapped and signed for the account itself (at the session's identity epoch) and for
// each member whose identity did not change and who, with the confirm-members rule on, is
// confirmed (a member without trusted keys is left out), the space's grant at its current key
// epoch and the signed public key; then, with the lock released, POST
// "v1/spaces/<id>/everyone" with {"id", "publicKey", "publicKeySignature", "spaceKey":
// {"spaceKeyEpoch", "wrappedKey", "signature"}, "members": [{"userId", "wrappedKey",
// "signature"}…]}. Gives the new group's id. A failing source is Vault(Random) and a locked vault
// Vault(Locked), both before any request; a failed wrap its error; the request's as it comes.
// The group key is wiped once the body is built.
[[nodiscard]] std::expected<vault::IdBytes, ClientError> create_everyone_group(
    const ApiClient& client, const ServerSession& session, SharedVault& vault,
    const SpaceDetail& space, platform::RandomSource& random = platform::system_random());

}  // namespace vorlamen::sync
