/*
 * Builds the requests that read, grant and withdraw access to one item, and decodes the access
 * list that comes back. The constexpr tables map JSON keys to struct members and drive the shared
 * record reader, with the item and person specs nested inside them. Fetching and sharing both go
 * through one sender that needs a full list in the answer. Revoking takes a different route,
 * because its answer may hold no list at all.
 */
#include "sync/records/item_access.h"

#include "sync/client/answer.h"
#include "sync/client/api_records.h"
#include "sync/client/record_reader.h"

namespace vorlamen::sync {
namespace detail {
namespace {

constexpr FieldSpec entry_json_fields[] = {
    field<&EntryJson::grantee_type>("granteeType", required),
    field<&EntryJson::grantee_id>("granteeId", required),
    field<&EntryJson::permission>("permission", required),
    field<&EntryJson::item_key_epoch>("itemKeyEpoch", required),
    field<&EntryJson::grantee_key_epoch>("granteeKeyEpoch", required),
    field<&EntryJson::wrapped_key>("wrappedKey", required),
    field<&EntryJson::granted_by>("grantedBy", required),
    field<&EntryJson::signature>("signature", required),
    field<&EntryJson::owner>("owner", required),
};
constexpr RecordSpec entry_json_spec{"struct EntryJson", entry_json_fields};

// The last two lists may be left out of the answer, but a null in their place is an error rather
// than an empty list.
constexpr FieldSpec access_list_json_fields[] = {
    record_field<&AccessListJson::item>("item", item_json_spec, required),
    list_field<&AccessListJson::entries>("entries", entry_json_spec, required),
    list_field<&AccessListJson::people>("people", person_json_spec, required),
    refusing_null(list_field<&AccessListJson::groups>("groups", circle_key_json_spec, optional)),
    refusing_null(list_field<&AccessListJson::spaces>("spaces", circle_key_json_spec, optional)),
};
constexpr RecordSpec access_list_json_spec{"struct AccessListJson", access_list_json_fields,
                                           ArrayForm::AtMost};

std::expected<AccessListJson, ClientError> send_for_access_list(
    const ApiClient& client, Method method, std::string_view path, std::string_view token,
    const nlohmann::ordered_json* body, std::stop_token cancel) {
    auto request = client.authorized_request(method, path, token);
    if (!request) {
        return std::unexpected(std::move(request.error()));
    }
    // A null body means the request carries none, as for the GET that reads the list. An empty
    // object would still be sent.
    if (body != nullptr) {
        request->json_body(*body);
    }
    return send_for_record<AccessListJson>(client, *request, access_list_json_spec,
                                           std::move(cancel));
}

}  // namespace
}  // namespace detail

std::expected<AccessListJson, vault::ReadError> read_access_list_json(std::string_view text) {
    return detail::read_record<AccessListJson>(text, detail::access_list_json_spec);
}

std::expected<AccessListJson, vault::ReadError> read_access_list_json_value(
    const nlohmann::ordered_json& value) {
    return detail::read_record<AccessListJson>(value, detail::access_list_json_spec);
}

// User shares the final return with values outside the enumerators, so the function yields a
// segment for every input. The views point at string literals and never dangle.
std::string_view grantee_type_segment(GranteeType type) noexcept {
    switch (type) {
        case GranteeType::Group:
            return "group";
        case GranteeType::Space:
            return "space";
        case GranteeType::User:
            break;
    }
    return "user";
}

std::string item_access_path(const vault::ItemId& item_id) {
    return item_path(item_id) + "/access";
}

std::string grant_path(const vault::ItemId& item_id, GranteeType type,
                       const vault::IdBytes& grantee_id) {
    std::string path = item_access_path(item_id);
    path += '/';
    path += grantee_type_segment(type);
    path += '/';
    path += uuid_text(grantee_id);
    return path;
}

// The grantee's type and id are left out because grant_path already carries them. Keys keep the
// order of assignment here, since ordered_json does not sort them.
nlohmann::ordered_json grant_body(const ItemGrant& grant) {
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["permission"] = vault::item_permission_name(grant.permission);
    body["itemKeyEpoch"] = grant.item_key_epoch;
    body["granteeKeyEpoch"] = grant.grantee_key_epoch;
    body["wrappedKey"] = base64_json_value(grant.wrapped_key);
    body["signature"] = base64_json_value(grant.signature);
    return body;
}

std::expected<AccessListJson, ClientError> fetch_item_access(const ApiClient& client,
                                                             std::string_view token,
                                                             const vault::ItemId& item_id,
                                                             std::stop_token cancel) {
    return detail::send_for_access_list(client, Method::Get, item_access_path(item_id), token,
                                        nullptr, std::move(cancel));
}

std::expected<AccessListJson, ClientError> share_item_key(const ApiClient& client,
                                                          std::string_view token,
                                                          const vault::ItemId& item_id,
                                                          const ItemGrant& grant,
                                                          std::stop_token cancel) {
    // Kept in a local because the sender takes a pointer; it must outlive the call below.
    const nlohmann::ordered_json body = grant_body(grant);
    return detail::send_for_access_list(client, Method::Put,
                                        grant_path(item_id, grant.grantee_type, grant.grantee_id),
                                        token, &body, std::move(cancel));
}

std::expected<std::optional<AccessListJson>, ClientError> revoke_item_access(
    const ApiClient& client, std::string_view token, const vault::ItemId& item_id, GranteeType type,
    const vault::IdBytes& grantee_id, std::stop_token cancel) {
    // Uses send_json instead of the list sender, which would turn an answer without a list into an
    // error.
    auto value = send_json(client, Method::Delete, grant_path(item_id, type, grantee_id), token,
                           std::nullopt, std::move(cancel));
    if (!value) {
        return std::unexpected(std::move(value.error()));
    }
    // A 204 reads as null, which holds no list, as does any value without "entries".
    if (!value->is_object() || !value->contains("entries")) {
        return std::optional<AccessListJson>();
    }
    // Once "entries" is present the whole list must be sound: {"entries":[]} gets this far and
    // then fails, because "item" and "people" are required.
    auto list = read_access_list_json_value(*value);
    if (!list) {
        // The reader's detail is dropped for the general error. The DELETE had already been
        // answered by then, so this does not mean that access is still in place.
        return std::unexpected(ClientError::InvalidResponse{});
    }
    return std::optional<AccessListJson>(std::move(*list));
}

}  // namespace vorlamen::sync
