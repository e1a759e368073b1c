#pragma once

// Records of circles (spaces and groups): a space with its rules, a group, a key grant, a circle's
// public key as an item's access list names it, and a group's details with its members. The
// readers check form only; lengths and signatures are judged by the key ring and the grant checks
// that use them.
//
// The writers give the one stored form of a space and a group (the circle cache keeps it):
// compact JSON, every field in table order, none as null, ids as lower-case hyphenated UUID text,
// bytes as base64url without padding, epochs as decimal digits, texts with only `"`, `\` and the
// controls below 0x20 escaped (\b \t \n \f \r, else \u00xx) and everything else as raw UTF-8.
// Reading what they wrote gives the same record back.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "vault/base/bytes.h"
#include "vault/base/read_error.h"
#include "vault/base/transcript.h"

namespace vorlamen::sync {

// One circle key wrapped for one grantee and signed by the granter. Only the object form; where a
// grant is optional, null stands for no grant. "granteeKeyEpoch" is an integer, null or absent;
// the other four are required.
struct KeyWrapJson {
    std::uint64_t key_epoch = 0;
    std::optional<std::uint64_t> grantee_key_epoch;
    vault::Bytes wrapped_key;
    vault::IdBytes wrapped_by{};
    vault::Bytes signature;
    friend bool operator==(const KeyWrapJson&, const KeyWrapJson&) = default;
};

// The rules of a space, each false when absent and never null. Only the object form.
struct PoliciesJson {
    bool confirm_members = false;   // new people are confirmed by safety code first
    bool member_export = false;     // members, not only admins, may export the space's items
    bool default_to_space = false;  // new items are saved in the space by default
    friend bool operator==(const PoliciesJson&, const PoliciesJson&) = default;
};

// A space as the account sees it. Only the object form. The first seven are required;
// "rotationPending" and "everyonePending" are false when absent, "policies" all false when absent,
// none of the three null. "plan" (text) and "key" (the account's own grant) are none when null or
// absent. "role" is kept as the server spelled it.
struct SpaceJson {
    vault::IdBytes id{};
    std::string name;
    std::string role;  // "member", "admin" or "owner" in a usable record
    std::uint64_t key_epoch = 0;
    vault::Bytes public_key;
    vault::Bytes public_key_signature;
    vault::IdBytes signed_by{};
    bool rotation_pending = false;
    std::optional<std::string> plan;  // "family" or "business"
    PoliciesJson policies;
    std::optional<KeyWrapJson> key;
    bool everyone_pending = false;
    friend bool operator==(const SpaceJson&, const SpaceJson&) = default;
};

// A group of a space. The first seven are required; "rotationPending" and "system" are false when
// absent and never null; "role" (text), "key" and "spaceKey" (`KeyWrapJson`) are none when null or
// absent. The array form has eleven or twelve values: only "system" may be left off.
struct GroupJson {
    vault::IdBytes id{};
    vault::IdBytes space_id{};
    std::string name;
    std::uint64_t key_epoch = 0;
    vault::Bytes public_key;
    vault::Bytes public_key_signature;
    vault::IdBytes signed_by{};
    bool rotation_pending = false;
    std::optional<std::string> role;
    std::optional<KeyWrapJson> key;        // the group's key wrapped for the account
    std::optional<KeyWrapJson> space_key;  // the group's key wrapped for its space's key
    bool system = false;                   // a built-in group of the space
    friend bool operator==(const GroupJson&, const GroupJson&) = default;
};

// A group or a space with its current public key, as an access list names it; array form of
// exactly eight values. "system" (false) and "members" (unsigned 32-bit, 0) may be absent but are
// never null; the other six are required.
struct CircleKeyJson {
    vault::IdBytes id{};
    std::string name;
    std::uint64_t key_epoch = 0;
    vault::Bytes public_key;
    vault::Bytes public_key_signature;
    vault::IdBytes signed_by{};
    bool system = false;
    std::uint32_t members = 0;
    friend bool operator==(const CircleKeyJson&, const CircleKeyJson&) = default;
};

// One member of a group's details: every key required, never null; only the object form. "role"
// is free text here.
struct GroupMemberJson {
    vault::IdBytes user_id{};
    std::string role;
    bool current = false;  // the member already holds the group's key
    friend bool operator==(const GroupMemberJson&, const GroupMemberJson&) = default;
};

// A group with its members, as a space's details give it: every key required, never null; only
// the object form.
struct GroupDetailJson {
    vault::IdBytes id{};
    std::string name;
    std::uint64_t key_epoch = 0;
    bool rotation_pending = false;
    std::vector<GroupMemberJson> members;
    friend bool operator==(const GroupDetailJson&, const GroupDetailJson&) = default;
};

// A role in a group. Never renumber: the codes are kept by callers; `None` is the code of a group
// record with no role, or one the program does not know.
enum class GroupRole : std::uint8_t { Manager = 0, Member = 1, None = 2 };

struct GroupMember {
    GroupRole role = GroupRole::Member;  // Manager or Member
    bool current = false;
    vault::IdBytes user_id{};
    friend bool operator==(const GroupMember&, const GroupMember&) = default;
};

struct GroupDetail {
    vault::IdBytes id{};
    std::string name;
    std::uint64_t key_epoch = 0;
    bool rotation_pending = false;
    std::vector<GroupMember> members;
    friend bool operator==(const GroupDetail&, const GroupDetail&) = default;
};

// Readers of the whole of `text` (a repeated listed key refused, even with an equal value).
[[nodiscard]] std::expected<SpaceJson, vault::ReadError> read_space_json(std::string_view text);
[[nodiscard]] std::expected<std::vector<SpaceJson>, vault::ReadError> read_space_json_list(
    std::string_view text);
[[nodiscard]] std::expected<GroupDetailJson, vault::ReadError> read_group_detail_json(
    std::string_view text);
// A JSON array of `CircleKeyJson`, in array order; one bad element refuses the list.
[[nodiscard]] std::expected<std::vector<CircleKeyJson>, vault::ReadError> read_circle_key_list(
    std::string_view text);

// Readers of a generic value (a whole answer read at once): a key given twice there kept its
// later value.
[[nodiscard]] std::expected<SpaceJson, vault::ReadError> read_space_json_value(
    const nlohmann::ordered_json& value);
[[nodiscard]] std::expected<GroupDetailJson, vault::ReadError> read_group_detail_json_value(
    const nlohmann::ordered_json& value);

// The stored forms (see the top of this file). Cannot fail: every text a reader gives is UTF-8.
[[nodiscard]] nlohmann::ordered_json key_wrap_json_value(const KeyWrapJson& grant);
[[nodiscard]] nlohmann::ordered_json space_json_value(const SpaceJson& space);
[[nodiscard]] nlohmann::ordered_json group_json_value(const GroupJson& group);
[[nodiscard]] nlohmann::ordered_json group_detail_json_value(const GroupDetailJson& group);
[[nodiscard]] std::string write_space_json(const SpaceJson& space);
[[nodiscard]] std::string write_group_json(const GroupJson& group);
[[nodiscard]] std::string write_group_detail_json(const GroupDetailJson& group);

// The details handed on: id, name, epoch and flag copied; each member whose role is exactly
// "member" or "manager" (byte for byte) kept in order, any other role text left out.
[[nodiscard]] GroupDetail group_from_json(const GroupDetailJson& group);

}  // namespace vorlamen::sync
