/*
 * Holds the JSON forms of spaces, groups, circle keys and key grants. Reading goes through the
 * field tables and specs at the top, which the text readers and the readers of parsed values
 * share. Writing goes through the functions ending in `_json_value`, which build ordered objects,
 * and compact then turns those into text. group_from_json is the step from the wire form of a
 * group to GroupDetail, where role texts become enum values.
 */
#include "sync/records/circle_records.h"

#include "sync/client/api_client.h"
#include "sync/client/api_records.h"
#include "sync/client/record_reader.h"

namespace vorlamen::sync {
namespace detail {
namespace {

// `granteeKeyEpoch` is optional and not wrapped in refusing_null, which matches
// key_wrap_json_value: it writes null there when the epoch is unset.
constexpr FieldSpec key_wrap_json_fields[] = {
    field<&KeyWrapJson::key_epoch>("keyEpoch", required),
    field<&KeyWrapJson::grantee_key_epoch>("granteeKeyEpoch", optional),
    field<&KeyWrapJson::wrapped_key>("wrappedKey", required),
    field<&KeyWrapJson::wrapped_by>("wrappedBy", required),
    field<&KeyWrapJson::signature>("signature", required),
};

constexpr FieldSpec circle_key_json_fields[] = {
    field<&CircleKeyJson::id>("id", required),
    field<&CircleKeyJson::name>("name", required),
    field<&CircleKeyJson::key_epoch>("keyEpoch", required),
    field<&CircleKeyJson::public_key>("publicKey", required),
    field<&CircleKeyJson::public_key_signature>("publicKeySignature", required),
    field<&CircleKeyJson::signed_by>("signedBy", required),
    refusing_null(field<&CircleKeyJson::system>("system", optional)),
    refusing_null(field<&CircleKeyJson::members>("members", optional)),
};

// Each policy may be left out, but one that is present must have a value: refusing_null turns away
// an explicit null. space_json_value writes all three each time.
constexpr FieldSpec policies_json_fields[] = {
    refusing_null(field<&PoliciesJson::confirm_members>("confirmMembers", optional)),
    refusing_null(field<&PoliciesJson::member_export>("memberExport", optional)),
    refusing_null(field<&PoliciesJson::default_to_space>("defaultToSpace", optional)),
};
constexpr RecordSpec policies_json_spec{"struct PoliciesJson", policies_json_fields,
                                        ArrayForm::Never};

// `role` stays plain text here, so a role the program does not know does not make the whole group
// unreadable. group_from_json decides what to do with it.
constexpr FieldSpec group_member_json_fields[] = {
    field<&GroupMemberJson::user_id>("userId", required),
    field<&GroupMemberJson::role>("role", required),
    field<&GroupMemberJson::current>("current", required),
};
constexpr RecordSpec group_member_json_spec{"struct GroupMemberJson", group_member_json_fields,
                                            ArrayForm::Never};

constexpr FieldSpec group_detail_json_fields[] = {
    field<&GroupDetailJson::id>("id", required),
    field<&GroupDetailJson::name>("name", required),
    field<&GroupDetailJson::key_epoch>("keyEpoch", required),
    field<&GroupDetailJson::rotation_pending>("rotationPending", required),
    list_field<&GroupDetailJson::members>("members", group_member_json_spec, required),
};

}  // namespace

const RecordSpec group_detail_json_spec =
    unique_keys({"struct GroupDetailJson", group_detail_json_fields, ArrayForm::Never});

// A grant is a JSON object: its users never read the array form.
const RecordSpec key_wrap_json_spec{"struct KeyWrapJson", key_wrap_json_fields, ArrayForm::Never};
// No ArrayForm is given, so this spec takes RecordSpec's default, unlike the grant above.
const RecordSpec circle_key_json_spec{"struct CircleKeyJson", circle_key_json_fields};

namespace {

// Two kinds of optional field meet here. `plan` and `key` may be null, because space_json_value
// writes null for an unset one. The fields in refusing_null may be missing but not null; the
// writer puts a value there each time. A change to one side needs the same change on the other, or
// a written space may no longer be read back.
constexpr FieldSpec space_json_fields[] = {
    field<&SpaceJson::id>("id", required),
    field<&SpaceJson::name>("name", required),
    field<&SpaceJson::role>("role", required),
    field<&SpaceJson::key_epoch>("keyEpoch", required),
    field<&SpaceJson::public_key>("publicKey", required),
    field<&SpaceJson::public_key_signature>("publicKeySignature", required),
    field<&SpaceJson::signed_by>("signedBy", required),
    refusing_null(field<&SpaceJson::rotation_pending>("rotationPending", optional)),
    field<&SpaceJson::plan>("plan", optional),
    refusing_null(record_field<&SpaceJson::policies>("policies", policies_json_spec, optional)),
    optional_record_field<&SpaceJson::key>("key", key_wrap_json_spec),
    refusing_null(field<&SpaceJson::everyone_pending>("everyonePending", optional)),
};

}  // namespace

const RecordSpec space_json_spec =
    unique_keys({"struct SpaceJson", space_json_fields, ArrayForm::Never});

}  // namespace detail

namespace {

using Json = nlohmann::ordered_json;

// An unset text is written as null and not left out, so the key is in the object either way. An
// empty string that is set stays "".
Json optional_text(const std::optional<std::string>& text) {
    return text ? Json(*text) : Json(nullptr);
}

Json optional_grant(const std::optional<KeyWrapJson>& grant) {
    return grant ? key_wrap_json_value(*grant) : Json(nullptr);
}

// Compact, with `"`, `\` and the controls below 0x20 escaped and all else as raw UTF-8. The
// replacement handler never fires on texts a reader gave (they are UTF-8); it keeps the writer
// from throwing on a record built elsewhere.
std::string compact(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

std::expected<SpaceJson, vault::ReadError> read_space_json(std::string_view text) {
    return detail::read_record<SpaceJson>(text, detail::space_json_spec);
}

std::expected<std::vector<SpaceJson>, vault::ReadError> read_space_json_list(
    std::string_view text) {
    return detail::read_list<SpaceJson>(text, detail::space_json_spec);
}

std::expected<GroupDetailJson, vault::ReadError> read_group_detail_json(std::string_view text) {
    return detail::read_record<GroupDetailJson>(text, detail::group_detail_json_spec);
}

std::expected<std::vector<CircleKeyJson>, vault::ReadError> read_circle_key_list(
    std::string_view text) {
    return detail::read_list<CircleKeyJson>(text, detail::circle_key_json_spec);
}

// For a value that is already parsed. It uses the same spec as read_space_json, so a rule changed
// in space_json_fields holds for both ways in.
std::expected<SpaceJson, vault::ReadError> read_space_json_value(const Json& value) {
    return detail::read_record<SpaceJson>(value, detail::space_json_spec);
}

std::expected<GroupDetailJson, vault::ReadError> read_group_detail_json_value(const Json& value) {
    return detail::read_record<GroupDetailJson>(value, detail::group_detail_json_spec);
}

Json key_wrap_json_value(const KeyWrapJson& grant) {
    Json out = Json::object();
    out["keyEpoch"] = grant.key_epoch;
    // The test is for presence and not for the number: an epoch of 0 is written as 0, and only an
    // unset one becomes null.
    out["granteeKeyEpoch"] =
        grant.grantee_key_epoch ? Json(*grant.grantee_key_epoch) : Json(nullptr);
    out["wrappedKey"] = base64_json_value(grant.wrapped_key);
    out["wrappedBy"] = uuid_json_value(grant.wrapped_by);
    out["signature"] = base64_json_value(grant.signature);
    return out;
}

// ordered_json keeps keys in the order they are first assigned, so the order of these lines is the
// order in the text, here the same as in space_json_fields. Moving a line changes the bytes
// write_space_json gives for the same space.
Json space_json_value(const SpaceJson& space) {
    Json policies = Json::object();
    policies["confirmMembers"] = space.policies.confirm_members;
    policies["memberExport"] = space.policies.member_export;
    policies["defaultToSpace"] = space.policies.default_to_space;

    Json out = Json::object();
    out["id"] = uuid_json_value(space.id);
    out["name"] = space.name;
    out["role"] = space.role;
    out["keyEpoch"] = space.key_epoch;
    out["publicKey"] = base64_json_value(space.public_key);
    out["publicKeySignature"] = base64_json_value(space.public_key_signature);
    out["signedBy"] = uuid_json_value(space.signed_by);
    out["rotationPending"] = space.rotation_pending;
    out["plan"] = optional_text(space.plan);
    out["policies"] = std::move(policies);
    out["key"] = optional_grant(space.key);
    out["everyonePending"] = space.everyone_pending;
    return out;
}

// `role`, `key` and `spaceKey` are the three that can be null; each is still written. The two
// grants have the same shape, as both go through optional_grant.
Json group_json_value(const GroupJson& group) {
    Json out = Json::object();
    out["id"] = uuid_json_value(group.id);
    out["spaceId"] = uuid_json_value(group.space_id);
    out["name"] = group.name;
    out["keyEpoch"] = group.key_epoch;
    out["publicKey"] = base64_json_value(group.public_key);
    out["publicKeySignature"] = base64_json_value(group.public_key_signature);
    out["signedBy"] = uuid_json_value(group.signed_by);
    out["rotationPending"] = group.rotation_pending;
    out["role"] = optional_text(group.role);
    out["key"] = optional_grant(group.key);
    out["spaceKey"] = optional_grant(group.space_key);
    out["system"] = group.system;
    return out;
}

Json group_detail_json_value(const GroupDetailJson& group) {
    // Starting from Json::array() matters for a group with no members: it is written as [], while
    // a default Json value would be written as null.
    Json members = Json::array();
    for (const GroupMemberJson& member : group.members) {
        Json one = Json::object();
        one["userId"] = uuid_json_value(member.user_id);
        one["role"] = member.role;
        one["current"] = member.current;
        members.push_back(std::move(one));
    }
    Json out = Json::object();
    out["id"] = uuid_json_value(group.id);
    out["name"] = group.name;
    out["keyEpoch"] = group.key_epoch;
    out["rotationPending"] = group.rotation_pending;
    out["members"] = std::move(members);
    return out;
}

std::string write_space_json(const SpaceJson& space) {
    return compact(space_json_value(space));
}

std::string write_group_json(const GroupJson& group) {
    return compact(group_json_value(group));
}

std::string write_group_detail_json(const GroupDetailJson& group) {
    return compact(group_detail_json_value(group));
}

// Converts the wire form, leaving out members whose role is neither of the two known texts. With
// roles "manager", "owner" and "member", the result has two members, so its count can be lower
// than that of `group`, and no error tells the caller.
GroupDetail group_from_json(const GroupDetailJson& group) {
    // Filled by position, as are the members below. Reordering the fields of GroupDetail or its
    // member type must be matched here; two neighbours of the same type would swap without a
    // compile error.
    GroupDetail detail{group.id, group.name, group.key_epoch, group.rotation_pending, {}};
    // An upper bound: members that are left out below only leave spare room.
    detail.members.reserve(group.members.size());
    for (const GroupMemberJson& member : group.members) {
        // Byte for byte: "Manager" is no role the program knows.
        if (member.role == "manager") {
            detail.members.push_back({GroupRole::Manager, member.current, member.user_id});
        } else if (member.role == "member") {
            detail.members.push_back({GroupRole::Member, member.current, member.user_id});
        }
    }
    return detail;
}

}  // namespace vorlamen::sync
