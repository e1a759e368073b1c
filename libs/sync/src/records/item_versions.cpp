/*
 * Fetches the stored versions of one item and decodes them through three nested specs: the list, a
 * version, and the owner inside a version. A failure to build the request or to read its answer is
 * handed back as it came.
 */
#include "sync/records/item_versions.h"

#include "sync/client/answer.h"
#include "sync/client/record_reader.h"

namespace vorlamen::sync {
namespace detail {
namespace {

// The owner a history entry was signed for: only "type" and "id".
constexpr FieldSpec version_owner_fields[] = {
    field<&OwnerJson::type>("type", required),
    field<&OwnerJson::id>("id", required),
};
constexpr RecordSpec version_owner_spec{"struct OwnerRef", version_owner_fields};

// A version may come without "signedBy" or "owner"; the other keys must be there. The owner has a
// spec of its own, narrower than the one items use, with no "deleted".
constexpr FieldSpec version_json_fields[] = {
    field<&VersionJson::id>("id", required),
    field<&VersionJson::kind>("kind", required),
    field<&VersionJson::version>("version", required),
    field<&VersionJson::key_epoch>("keyEpoch", required),
    field<&VersionJson::ciphertext>("ciphertext", required),
    field<&VersionJson::author_id>("authorId", required),
    field<&VersionJson::signed_by>("signedBy", optional),
    optional_record_field<&VersionJson::owner>("owner", version_owner_spec),
    field<&VersionJson::signature>("signature", required),
    field<&VersionJson::created_at>("createdAt", required),
};
constexpr RecordSpec version_json_spec{"struct VersionJson", version_json_fields};

constexpr FieldSpec versions_json_fields[] = {
    list_field<&VersionsJson::versions>("versions", version_json_spec, required),
};
constexpr RecordSpec versions_json_spec{"struct VersionsJson", versions_json_fields};

}  // namespace
}  // namespace detail

std::expected<VersionsJson, vault::ReadError> read_versions_json(std::string_view text) {
    return detail::read_record<VersionsJson>(text, detail::versions_json_spec);
}

// The caller gets the bare vector out of the {"versions":[...]} envelope; nothing here sorts it or
// verifies the signatures in it.
std::expected<std::vector<VersionJson>, ClientError> fetch_item_versions(
    const ApiClient& client, std::string_view token, const vault::ItemId& item_id,
    std::stop_token cancel) {
    auto request = client.authorized_request(Method::Get, item_path(item_id) + "/versions", token);
    if (!request) {
        return std::unexpected(std::move(request.error()));
    }
    auto versions = detail::send_for_record<VersionsJson>(
        client, *request, detail::versions_json_spec, std::move(cancel));
    if (!versions) {
        return std::unexpected(std::move(versions.error()));
    }
    return std::move(versions->versions);
}

}  // namespace vorlamen::sync
