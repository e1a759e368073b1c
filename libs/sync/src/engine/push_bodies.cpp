/*
 * Builds the JSON bodies for pushing items from values that are already sealed and signed; nothing
 * is encrypted or verified here. write_item_owner_fields serves a PreparedPush and
 * write_item_push_body a RekeyedPush, both starting from the same leading fields and adding a
 * conflict when there is one. Members keep the order in which they are assigned, because the JSON
 * type is the ordered one.
 */
#include "sync/engine/push_bodies.h"

#include <array>
#include <string_view>

#include "sync/client/api_client.h"

namespace vorlamen::sync {
namespace {

using Json = nlohmann::ordered_json;

// Fixed tables by kind and level, so that every value read goes out in its current name.
constexpr std::array<std::string_view, 3> grantee_type_names = {"user", "group", "space"};
// Indexed by the numeric value of a grant's permission, as the table above is by the grantee's
// kind: 0 gives "view", 2 gives "manage". The order must follow the enumerators, and a new
// enumerator needs an entry, since operator[] does not check the index.
constexpr std::array<std::string_view, 3> permission_names = {"view", "edit", "manage"};

// The three numbers share one type, so swapped arguments would still compile; callers pass base
// version, version, key epoch.
Json leading_fields(std::uint64_t base_version, std::uint64_t version, std::uint64_t key_epoch,
                    const vault::Bytes& ciphertext, const vault::Signature& signature) {
    Json body = Json::object();
    body["baseVersion"] = base_version;
    body["version"] = version;
    body["keyEpoch"] = key_epoch;
    body["ciphertext"] = base64_json_value(ciphertext);
    body["signature"] = base64_json_value(signature);
    return body;
}

Json conflict_object(const SealedConflict& conflict) {
    Json out = Json::object();
    out["baseVersion"] = conflict.base_version;
    out["ciphertext"] = base64_json_value(conflict.ciphertext);
    out["signature"] = base64_json_value(conflict.signature);
    return out;
}

}  // namespace

Json write_item_grant(const vault::ItemGrant& grant) {
    Json out = Json::object();
    out["granteeKeyEpoch"] = grant.grantee_key_epoch;
    out["wrappedKey"] = base64_json_value(grant.wrapped_key);
    out["signature"] = base64_json_value(grant.signature);
    return out;
}

Json write_sealed_version(const SealedVersion& version) {
    Json out = Json::object();
    out["ciphertext"] = base64_json_value(version.ciphertext);
    out["signature"] = base64_json_value(version.signature);
    // A version without an id goes out without the member, not with a null.
    if (version.id) {
        out["id"] = uuid_json_value(*version.id);
    }
    return out;
}

// Optional parts are left out when unset. An owner is named only when the push has a destination,
// which is then a space.
Json write_item_owner_fields(const PreparedPush& push) {
    Json body = leading_fields(push.base_version, push.version, push.key_epoch, push.ciphertext,
                               push.signature);
    if (push.owner_access) {
        body["ownerAccess"] = write_item_grant(*push.owner_access);
    }
    if (push.destination) {
        Json owner = Json::object();
        owner["type"] = "space";
        owner["id"] = uuid_json_value(*push.destination);
        body["owner"] = std::move(owner);
    }
    if (push.creator_access) {
        body["creatorAccess"] = write_item_grant(*push.creator_access);
    }
    if (push.conflict) {
        body["conflict"] = conflict_object(*push.conflict);
    }
    return body;
}

// Access and history are written even when empty, as empty arrays, and previous is written every
// time; only the conflict is optional.
Json write_item_push_body(const RekeyedPush& push) {
    Json body = leading_fields(push.base_version, push.version, push.key_epoch, push.ciphertext,
                               push.signature);
    if (push.conflict) {
        body["conflict"] = conflict_object(*push.conflict);
    }
    Json access = Json::array();
    for (const AccessGrant& grant : push.access) {
        Json entry = Json::object();
        entry["granteeType"] = grantee_type_names[static_cast<std::size_t>(grant.grantee.kind)];
        entry["granteeId"] = uuid_json_value(grant.grantee.id);
        entry["permission"] = permission_names[static_cast<std::size_t>(grant.permission)];
        entry["granteeKeyEpoch"] = grant.grantee_key_epoch;
        entry["wrappedKey"] = base64_json_value(grant.wrapped_key);
        entry["signature"] = base64_json_value(grant.signature);
        access.push_back(std::move(entry));
    }
    body["access"] = std::move(access);
    Json history = Json::array();
    for (const SealedVersion& version : push.history) {
        history.push_back(write_sealed_version(version));
    }
    body["history"] = std::move(history);
    body["previous"] = write_sealed_version(push.previous);
    return body;
}

}  // namespace vorlamen::sync
