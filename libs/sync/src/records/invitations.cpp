/*
 * Handles two kinds of invitation: backup invitations, which belong to an item, and invitations to
 * a space, which are listed for the account. For the first kind, the path and body helpers prepare
 * what send_backup_invitation puts on the wire. For the second, fetch_invitations does the whole
 * exchange. Both replies wrap their content in an outer object, which the tables read and the
 * functions then take off.
 */
#include "sync/records/invitations.h"

#include "sync/client/answer.h"
#include "sync/client/api_records.h"
#include "sync/client/record_reader.h"
#include "sync/records/item_json.h"

namespace vorlamen::sync {
namespace detail {
namespace {

constexpr FieldSpec backup_invitation_response_fields[] = {
    record_field<&BackupInvitationResponse::invitation>("invitation", backup_invitation_json_spec,
                                                        required),
};
constexpr RecordSpec backup_invitation_response_spec{"struct BackupInvitationResponse",
                                                     backup_invitation_response_fields};

constexpr FieldSpec invitation_space_json_fields[] = {
    field<&InvitationSpaceJson::id>("id", required),
    field<&InvitationSpaceJson::name>("name", required),
    field<&InvitationSpaceJson::key_epoch>("keyEpoch", required),
    field<&InvitationSpaceJson::public_key>("publicKey", required),
};
constexpr RecordSpec invitation_space_json_spec{"struct InvitationSpaceJson",
                                                invitation_space_json_fields};

// Needs invitation_space_json_spec defined above it, as invitations_json_fields in turn needs the
// spec built from this table. Every field is required, so one invitation lacking, say, `expiresAt`
// does not read as a complete record.
constexpr FieldSpec invitation_json_fields[] = {
    field<&InvitationJson::id>("id", required),
    field<&InvitationJson::email>("email", required),
    field<&InvitationJson::role>("role", required),
    record_field<&InvitationJson::space>("space", invitation_space_json_spec, required),
    record_field<&InvitationJson::invited_by>("invitedBy", person_json_spec, required),
    field<&InvitationJson::signature>("signature", required),
    field<&InvitationJson::expires_at>("expiresAt", required),
};
constexpr RecordSpec invitation_json_spec{"struct InvitationJson", invitation_json_fields};

constexpr FieldSpec invitations_json_fields[] = {
    list_field<&InvitationsJson::invitations>("invitations", invitation_json_spec, required),
};
constexpr RecordSpec invitations_json_spec{"struct InvitationsJson", invitations_json_fields};

}  // namespace
}  // namespace detail

std::expected<BackupInvitationResponse, vault::ReadError> read_backup_invitation_response(
    std::string_view text) {
    return detail::read_record<BackupInvitationResponse>(text,
                                                         detail::backup_invitation_response_spec);
}

std::string backup_invitations_path(const vault::ItemId& item_id) {
    return item_path(item_id) + "/backup-invitations";
}

// Built on backup_invitations_path, so a change there moves this path too. The result has the form
// <item path>/backup-invitations/<invitation id>/resend.
std::string backup_invitation_resend_path(const vault::ItemId& item_id,
                                          const vault::IdBytes& invitation_id) {
    return backup_invitations_path(item_id) + "/" + uuid_text(invitation_id) + "/resend";
}

// The caller supplies the id and the signature; nothing is generated or signed here.
nlohmann::ordered_json backup_invitation_body(const vault::IdBytes& invitation_id,
                                              std::string_view email,
                                              const vault::Signature& signature,
                                              BackupPurpose purpose) {
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["id"] = uuid_json_value(invitation_id);
    body["email"] = std::string(email);
    body["signature"] = base64_json_value(signature);
    // Anything other than Share is sent as "backup", so a further BackupPurpose value would go out
    // under that name until it gets a case of its own.
    body["purpose"] = purpose == BackupPurpose::Share ? "share" : "backup";
    return body;
}

// Sends any backup-invitation request whose answer is a single invitation; method and path come
// from the caller, and the path must match the method. An error from building the request or from
// sending it is passed on as it is.
std::expected<BackupInvitationJson, ClientError> send_backup_invitation(
    const ApiClient& client, std::string_view token, Method method, std::string_view path,
    const std::optional<nlohmann::ordered_json>& body, std::stop_token cancel) {
    auto request = client.authorized_request(method, path, token);
    if (!request) {
        return std::unexpected(std::move(request.error()));
    }
    // Without a body, json_body is not called at all, which differs from sending an empty object
    // or null.
    if (body) {
        request->json_body(*body);
    }
    auto response = detail::send_for_record<BackupInvitationResponse>(
        client, *request, detail::backup_invitation_response_spec, std::move(cancel));
    if (!response) {
        return std::unexpected(std::move(response.error()));
    }
    // The invitation is a member of `response`, so a plain return would copy it; the move takes it
    // out of a reply that ends here anyway.
    return std::move(response->invitation);
}

std::expected<InvitationsJson, vault::ReadError> read_invitations_json(std::string_view text) {
    return detail::read_record<InvitationsJson>(text, detail::invitations_json_spec);
}

// Returns the bare list without its outer object. An empty `invitations` array gives an empty
// vector and no error, so a caller can tell "none" from a failed request.
std::expected<std::vector<InvitationJson>, ClientError> fetch_invitations(const ApiClient& client,
                                                                          std::string_view token,
                                                                          std::stop_token cancel) {
    auto request = client.authorized_request(Method::Get, "v1/invitations", token);
    if (!request) {
        return std::unexpected(std::move(request.error()));
    }
    auto invitations = detail::send_for_record<InvitationsJson>(
        client, *request, detail::invitations_json_spec, std::move(cancel));
    if (!invitations) {
        return std::unexpected(std::move(invitations.error()));
    }
    return std::move(invitations->invitations);
}

}  // namespace vorlamen::sync
