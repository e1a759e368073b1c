#pragma once

// The activity log of a space, read a page at a time, and the items one member holds in a space.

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
#include "vault/base/read_error.h"
#include "vault/base/transcript.h"
#include "vault/crypto/permissions.h"

namespace vorlamen::sync {

// The filters of one page of the log; each is left out of the query when absent or empty.
struct AuditQuery {
    std::optional<vault::IdBytes> actor;
    std::optional<vault::IdBytes> target;
    std::optional<std::string> category;
    std::optional<std::string> from;
    std::optional<std::string> to;
    std::optional<std::string> cursor;  // the "next" of the previous page
};

// One event. "id", "action" and "createdAt" are required; the rest are none when null or absent.
struct AuditJson {
    vault::IdBytes id{};
    std::optional<vault::IdBytes> actor_id;
    std::string action;
    std::optional<std::string> target_type;
    std::optional<std::string> target_id;
    std::string created_at;
    // Any JSON value, read within the reader's depth limit; none for null or absent.
    std::optional<nlohmann::ordered_json> details;
    friend bool operator==(const AuditJson&, const AuditJson&) = default;
};

// One page: the events in the server's order and the cursor of the next page, if any.
struct AuditListJson {
    std::vector<AuditJson> events;
    std::optional<std::string> next;
    friend bool operator==(const AuditListJson&, const AuditListJson&) = default;
};

// The whole of `text` as a page: an object only, unknown keys skipped, a repeated key, a missing
// "events", "id", "action" or "createdAt" or a value of the wrong type refused.
[[nodiscard]] std::expected<AuditListJson, vault::ReadError> read_audit_list_json(
    std::string_view text);

// The query of `query` in the order actor, target, category, from, to, cursor, encoded as
// application/x-www-form-urlencoded; empty when nothing is set.
[[nodiscard]] std::string audit_query_text(const AuditQuery& query);

// GET "v1/spaces/<id>/audit?<query>" (the "?" also before an empty query) with the session
// token. 204 or an answer that is not a page is `InvalidResponse`, another status `Api`, no
// answer `Network`.
[[nodiscard]] std::expected<AuditListJson, ClientError> fetch_audit_events(
    const ApiClient& client, std::string_view token, const vault::IdBytes& space_id,
    const AuditQuery& query, std::stop_token cancel = {});

// How a member holds an item: "type" ("direct", "group", …) and the group's id when given.
struct ViaJson {
    std::string type;
    std::optional<vault::IdBytes> id;
    friend bool operator==(const ViaJson&, const ViaJson&) = default;
};

struct MemberItemJson {
    vault::IdBytes item_id{};
    std::string permission;
    bool current = false;
    ViaJson via;
    friend bool operator==(const MemberItemJson&, const MemberItemJson&) = default;
};

// {"items": [MemberItemJson…]}: every key required ("itemId", "permission", "current", "via"),
// objects only, unknown keys skipped, a repeated key refused.
struct MemberItemsJson {
    std::vector<MemberItemJson> items;
    friend bool operator==(const MemberItemsJson&, const MemberItemsJson&) = default;
};

[[nodiscard]] std::expected<MemberItemsJson, vault::ReadError> read_member_items_json(
    std::string_view text);

// A member's item with a permission the program knows.
struct MemberItem {
    vault::IdBytes item_id{};
    vault::ItemPermission permission = vault::ItemPermission::View;
    bool current = false;
    std::optional<vault::IdBytes> group_id;  // the group the access comes through
    friend bool operator==(const MemberItem&, const MemberItem&) = default;
};

// The items of `json` in order: "view" and "fill" read as view, "edit" and "manage" as
// themselves, any other permission drops only that item; a group's id only for "via" "group".
[[nodiscard]] std::vector<MemberItem> load_member_items(const MemberItemsJson& json);

// GET "v1/spaces/<id>/members/<uid>/items" with the session token, read as `MemberItemsJson` and
// converted by `load_member_items`. 204 or another body is `InvalidResponse`, another status
// `Api`, no answer `Network`.
[[nodiscard]] std::expected<std::vector<MemberItem>, ClientError> member_items(
    const ApiClient& client, std::string_view token, const vault::IdBytes& space_id,
    const vault::IdBytes& user_id, std::stop_token cancel = {});

}  // namespace vorlamen::sync
