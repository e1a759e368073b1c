/*
 * Turns the server's JSON for items, their owners and their access entries into structs, and
 * fetches single items over the API. Each table lists the keys of one record and feeds a spec, and
 * the specs nest: a response holds an item, which holds an owner and an access entry. The item and
 * access tables also serve as key indexes, so their order is tied to two field enums. Requests
 * pass through send_for_item, which unwraps the item from its envelope.
 */
#include "sync/records/item_json.h"

#include "sync/client/answer.h"
#include "sync/client/api_records.h"
#include "sync/client/record_reader.h"

namespace vorlamen::sync {
namespace detail {
namespace {

constexpr FieldSpec owner_json_fields[] = {
    field<&OwnerJson::type>("type", required),
    field<&OwnerJson::id>("id", required),
    refusing_null(field<&OwnerJson::deleted>("deleted", optional)),
};

constexpr FieldSpec access_json_fields[] = {
    refusing_null(field<&AccessJson::grantee_type>("granteeType", optional)),
    field<&AccessJson::grantee_id>("granteeId", optional),
    field<&AccessJson::permission>("permission", required),
    field<&AccessJson::item_key_epoch>("itemKeyEpoch", required),
    field<&AccessJson::grantee_key_epoch>("granteeKeyEpoch", required),
    field<&AccessJson::wrapped_key>("wrappedKey", required),
    field<&AccessJson::granted_by>("grantedBy", required),
    field<&AccessJson::signature>("signature", required),
};
// Lookups cast a position in the table to the enum, so rows and enumerators must stand in the same
// order. This checks the count alone: a row added without its enumerator fails to build, while two
// swapped rows would still pass.
static_assert(std::size(access_json_fields) == static_cast<std::size_t>(AccessJsonField::Ignored));

}  // namespace

const RecordSpec owner_json_spec{"struct OwnerJson", owner_json_fields, ArrayForm::AtMost};
const RecordSpec access_json_spec{"struct AccessJson", access_json_fields};

namespace {

constexpr FieldSpec item_json_fields[] = {
    field<&ItemJson::id>("id", required),
    record_field<&ItemJson::owner>("owner", owner_json_spec, required),
    field<&ItemJson::version>("version", required),
    field<&ItemJson::key_epoch>("keyEpoch", required),
    field<&ItemJson::ciphertext>("ciphertext", required),
    field<&ItemJson::author_id>("authorId", required),
    field<&ItemJson::signature>("signature", required),
    field<&ItemJson::updated_at>("updatedAt", required),
    field<&ItemJson::deleted_at>("deletedAt", optional),
    refusing_null(field<&ItemJson::rekey_pending>("rekeyPending", optional)),
    refusing_null(field<&ItemJson::access_count>("accessCount", optional)),
    field<&ItemJson::level>("level", optional),
    record_field<&ItemJson::access>("access", access_json_spec, required),
};
static_assert(std::size(item_json_fields) == static_cast<std::size_t>(ItemJsonField::Ignored));

}  // namespace

// Has a name outside this file because the access list table nests it for its own "item".
const RecordSpec item_json_spec{"struct ItemJson", item_json_fields};

namespace {

constexpr FieldSpec item_response_fields[] = {
    record_field<&ItemResponse::item>("item", item_json_spec, required),
};
constexpr RecordSpec item_response_spec{"struct ItemResponse", item_response_fields};

// The position of `key` in `fields`, or `fields.size()`.
std::size_t field_position(std::span<const FieldSpec> fields, std::string_view key) noexcept {
    std::size_t i = 0;
    while (i < fields.size() && fields[i].key != key) {
        ++i;
    }
    return i;
}

}  // namespace
}  // namespace detail

// "version" is the third row and gives 2. An unknown key runs off the end and gives 13, the number
// of rows, which is Ignored.
ItemJsonField item_json_field_index(std::string_view key) noexcept {
    return static_cast<ItemJsonField>(detail::field_position(detail::item_json_fields, key));
}

AccessJsonField access_json_field_index(std::string_view key) noexcept {
    return static_cast<AccessJsonField>(detail::field_position(detail::access_json_fields, key));
}

std::expected<ItemJson, vault::ReadError> read_item_json(std::string_view text) {
    return detail::read_record<ItemJson>(text, detail::item_json_spec);
}

std::expected<ItemJson, vault::ReadError> read_item_json_value(
    const nlohmann::ordered_json& value) {
    return detail::read_record<ItemJson>(value, detail::item_json_spec);
}

std::expected<std::vector<ItemJson>, vault::ReadError> read_item_json_list(std::string_view text) {
    return detail::read_list<ItemJson>(text, detail::item_json_spec);
}

std::expected<ItemResponse, vault::ReadError> read_item_response(std::string_view text) {
    return detail::read_record<ItemResponse>(text, detail::item_response_spec);
}

std::expected<AccessJson, vault::ReadError> read_access_json_value(
    const nlohmann::ordered_json& value) {
    return detail::read_record<AccessJson>(value, detail::access_json_spec);
}

// Reads one entry per call, with the caller keeping the cursor. Start next at 0 and call until the
// optional is empty: an array of two gives entries at 0 and 1, then an empty optional at 2. An
// empty array ends at the first call.
std::expected<std::optional<AccessJson>, vault::ReadError> next_access_json(
    const nlohmann::ordered_json& array, std::size_t& next) {
    if (!array.is_array()) {
        return std::unexpected(detail::record_error(vault::ReadErrorKind::WrongType,
                                                    "struct AccessJson", "expected an array"));
    }
    if (next >= array.size()) {
        return std::optional<AccessJson>();
    }
    auto access = read_access_json_value(array[next]);
    if (!access) {
        return std::unexpected(std::move(access.error()));
    }
    // Moved on only after a good read, so after an error next still names the entry that failed,
    // and calling again unchanged fails on it again.
    ++next;
    return std::optional<AccessJson>(std::move(*access));
}

// Has no leading slash; the access and versions paths are built by appending to it.
std::string item_path(const vault::ItemId& item_id) {
    return "v1/items/" + item_id.to_string();
}

std::expected<ItemJson, ClientError> send_for_item(const ApiClient& client, const Request& request,
                                                   std::stop_token cancel) {
    auto response = detail::send_for_record<ItemResponse>(
        client, request, detail::item_response_spec, std::move(cancel));
    if (!response) {
        return std::unexpected(std::move(response.error()));
    }
    // The member needs an explicit move: it is part of a local, not a local itself, so a plain
    // return would copy the ciphertext and the rest.
    return std::move(response->item);
}

std::expected<ItemJson, ClientError> fetch_server_item(const ApiClient& client,
                                                       std::string_view token,
                                                       const vault::ItemId& item_id,
                                                       std::stop_token cancel) {
    auto request = client.authorized_request(Method::Get, item_path(item_id), token);
    if (!request) {
        return std::unexpected(std::move(request.error()));
    }
    return send_for_item(client, *request, std::move(cancel));
}

}  // namespace vorlamen::sync
