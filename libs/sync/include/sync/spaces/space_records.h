#pragma once

// The records of the space answers: the account's space list, one space in full (its members,
// groups, everyone group and sent invitations), the people outside a space who hold its items, and
// the items of a space or group with their key epochs. The readers check form only, strictly: a
// repeated key, a missing required key, a wrong type, null where not allowed, padded base64 or
// trailing text refuse the whole answer. Roles and permissions are kept as text; their meaning is
// judged by the callers.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sync/records/account.h"
#include "sync/records/circle_records.h"
#include "sync/records/people.h"
#include "vault/base/read_error.h"
#include "vault/base/transcript.h"

namespace vorlamen::sync {

// The owner of a listed space: "id" and "email" required, "name" and "avatarVersion" read as in a
// person record, every other key ignored. Only the object form.
struct SpaceOwner {
    vault::IdBytes id{};
    std::string email;
    PersonProfile profile;
    friend bool operator==(const SpaceOwner&, const SpaceOwner&) = default;
};

// One listed space: the first four required; "plan" and "owner" none when null or absent.
// "members" is unsigned 32-bit. Only the object form.
struct SpaceSummaryJson {
    vault::IdBytes id{};
    std::string name;
    std::string role;
    std::uint32_t members = 0;
    std::optional<std::string> plan;
    std::optional<SpaceOwner> owner;
    friend bool operator==(const SpaceSummaryJson&, const SpaceSummaryJson&) = default;
};

// {"spaces": [SpaceSummaryJson…]}, required; array form of exactly one value.
struct SpaceListJson {
    std::vector<SpaceSummaryJson> spaces;
    friend bool operator==(const SpaceListJson&, const SpaceListJson&) = default;
};

// A member of a space: a person record's keys at the same level (read as `PersonJson` is), then
// "role" (required text), "confirmed" and "needsSpaceKey" (false when absent, never null). Only
// the object form.
struct MemberJson {
    PersonJson person;
    std::string role;
    bool confirmed = false;
    bool needs_space_key = false;
    friend bool operator==(const MemberJson&, const MemberJson&) = default;
};

// An invitation the space sent: all four required. Only the object form.
struct SentInvitationJson {
    vault::IdBytes id{};
    std::string email;
    std::string role;
    std::string expires_at;
    friend bool operator==(const SentInvitationJson&, const SentInvitationJson&) = default;
};

// One space in full: "space", "members", "groups" and "invitations" required; "everyone" none when
// null or absent. Only the object form.
struct SpaceDetailJson {
    SpaceJson space;
    std::vector<MemberJson> members;
    std::vector<GroupDetailJson> groups;
    std::optional<GroupDetailJson> everyone;
    std::vector<SentInvitationJson> invitations;
    friend bool operator==(const SpaceDetailJson&, const SpaceDetailJson&) = default;
};

// An item a person outside the space holds: both required, the permission free text.
struct OutsideItemJson {
    vault::IdBytes item_id{};
    std::string permission;
    friend bool operator==(const OutsideItemJson&, const OutsideItemJson&) = default;
};

// A person outside the space with the space's items they hold; both required.
struct OutsideJson {
    PersonJson person;
    std::vector<OutsideItemJson> items;
    friend bool operator==(const OutsideJson&, const OutsideJson&) = default;
};

// {"outside": [OutsideJson…]}, required. Only the object form.
struct OutsideListJson {
    std::vector<OutsideJson> outside;
    friend bool operator==(const OutsideListJson&, const OutsideListJson&) = default;
};

// An item of a space or group: its id, its current key epoch and the circle's permission on it
// (free text); all three required. Only the object form.
struct ListedItemJson {
    vault::IdBytes item_id{};
    std::uint64_t key_epoch = 0;
    std::string permission;
    friend bool operator==(const ListedItemJson&, const ListedItemJson&) = default;
};

// {"items": [ListedItemJson…]}, required. Only the object form.
struct ListedItemsJson {
    std::vector<ListedItemJson> items;
    friend bool operator==(const ListedItemsJson&, const ListedItemsJson&) = default;
};

// Readers of the whole of `text`.
[[nodiscard]] std::expected<SpaceListJson, vault::ReadError> read_space_list_json(
    std::string_view text);
[[nodiscard]] std::expected<SpaceDetailJson, vault::ReadError> read_space_detail_json(
    std::string_view text);
[[nodiscard]] std::expected<OutsideListJson, vault::ReadError> read_outside_list_json(
    std::string_view text);
[[nodiscard]] std::expected<ListedItemsJson, vault::ReadError> read_listed_items_json(
    std::string_view text);

}  // namespace vorlamen::sync
