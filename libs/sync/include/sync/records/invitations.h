#pragma once

// Invitations: the two backup-invitation calls (invite a person by address to keep a copy of an
// item, and send such an invitation again) and the list of space invitations waiting for the
// account. Deciding whom to invite, keeping invitations locally and checking an invitation's
// signature are the callers' work.

#include <cstdint>
#include <expected>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "sync/client/api_client.h"
#include "sync/client/client_error.h"
#include "sync/records/people.h"
#include "sync/records/sync_records.h"
#include "vault/base/bytes.h"
#include "vault/base/item_id.h"
#include "vault/base/read_error.h"
#include "vault/base/transcript.h"
#include "vault/crypto/signing_key.h"

namespace vorlamen::sync {

// {"invitation": BackupInvitationJson}; array form of exactly one value.
struct BackupInvitationResponse {
    BackupInvitationJson invitation;
    friend bool operator==(const BackupInvitationResponse&,
                           const BackupInvitationResponse&) = default;
};

[[nodiscard]] std::expected<BackupInvitationResponse, vault::ReadError>
read_backup_invitation_response(std::string_view text);

// What a backup invitation offers the invited person.
enum class BackupPurpose : std::uint8_t { Backup, Share };

// "v1/items/<item>/backup-invitations" and "…/backup-invitations/<invitation>/resend", ids as 36
// lower-case characters.
[[nodiscard]] std::string backup_invitations_path(const vault::ItemId& item_id);
[[nodiscard]] std::string backup_invitation_resend_path(const vault::ItemId& item_id,
                                                        const vault::IdBytes& invitation_id);

// The invite body: exactly {"id", "email", "signature", "purpose"} in that order, the id as 36
// lower-case characters, the address as given, the signature in base64url, the purpose "backup"
// or "share".
[[nodiscard]] nlohmann::ordered_json backup_invitation_body(const vault::IdBytes& invitation_id,
                                                            std::string_view email,
                                                            const vault::Signature& signature,
                                                            BackupPurpose purpose);

// An authorized request of `method` and `path` (one of the paths above), with `body` when given,
// read by the answer rule as a `BackupInvitationResponse`: its invitation, or `InvalidResponse`
// for 204 or a body that is not one, `Api` for another status, `Network` without an answer.
[[nodiscard]] std::expected<BackupInvitationJson, ClientError> send_backup_invitation(
    const ApiClient& client, std::string_view token, Method method, std::string_view path,
    const std::optional<nlohmann::ordered_json>& body, std::stop_token cancel = {});

// The space of an invitation; all four required, array form of exactly four.
struct InvitationSpaceJson {
    vault::IdBytes id{};
    std::string name;
    std::uint64_t key_epoch = 0;
    vault::Bytes public_key;
    friend bool operator==(const InvitationSpaceJson&, const InvitationSpaceJson&) = default;
};

// An invitation to a space addressed to the account; all seven required, array form of exactly
// seven. "role" and "expiresAt" are kept as text; "signature" is checked by the caller.
struct InvitationJson {
    vault::IdBytes id{};
    std::string email;
    std::string role;
    InvitationSpaceJson space;
    PersonJson invited_by;
    vault::Bytes signature;
    std::string expires_at;
    friend bool operator==(const InvitationJson&, const InvitationJson&) = default;
};

// {"invitations": [InvitationJson…]}, required (an empty list is one); array form of one value.
struct InvitationsJson {
    std::vector<InvitationJson> invitations;
    friend bool operator==(const InvitationsJson&, const InvitationsJson&) = default;
};

[[nodiscard]] std::expected<InvitationsJson, vault::ReadError> read_invitations_json(
    std::string_view text);

// GET "v1/invitations" with the session token: the space invitations waiting for the account, in
// the server's order, signatures unchecked. 204 or a body that is not an `InvitationsJson` is
// `InvalidResponse`, another status `Api`, no answer `Network`.
[[nodiscard]] std::expected<std::vector<InvitationJson>, ClientError> fetch_invitations(
    const ApiClient& client, std::string_view token, std::stop_token cancel = {});

}  // namespace vorlamen::sync
