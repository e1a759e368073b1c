/*
 * Turns JSON text about a space's audit log and about the items a member can reach into structs,
 * and sends the two GET requests that fetch it. Field tables and record specs say which keys a
 * record needs, and both the text readers and the fetch functions use the same specs, so an answer
 * is held to one set of rules either way. The audit answer is handed on as read, while the member
 * item answer goes through `load_member_items`, which turns permission text into typed values.
 */
#include "sync/spaces/space_audit.h"

#include <set>
#include <string_view>
#include <utility>

#include "sync/client/answer.h"
#include "sync/client/record_reader.h"
#include "sync/spaces/spaces.h"
#include "vault/web/url.h"

namespace vorlamen::sync {
namespace detail {
namespace {

// "details" is any JSON value, so it is taken from the keys the table does not list. The reader
// keeps repeats there; a key given twice refuses the event as it would anywhere else.
std::expected<void, vault::ReadError> finish_audit(void* record, SetAside&& entries) {
    // The cast holds only because this hook is set on `audit_spec` alone, which describes
    // `AuditJson`; putting it on another record's spec would write through the wrong type.
    auto& event = *static_cast<AuditJson*>(record);
    // The views point into the keys of `entries`, so this pass must not change or move them. The
    // whole check comes before `details` is taken: {"x": 1, "x": 2} is refused even though `x` is
    // never used.
    std::set<std::string_view> seen;
    for (const auto& entry : entries) {
        if (!seen.insert(entry.first).second) {
            return std::unexpected(vault::ReadError{vault::ReadErrorKind::DuplicateField,
                                                    "a key given twice", std::nullopt,
                                                    std::nullopt});
        }
    }
    for (auto& [key, value] : entries) {
        // An explicit null leaves `details` as unset as a missing key does. Other unlisted keys
        // are passed over without error.
        if (key == "details" && !value.is_null()) {
            event.details = std::move(value);
        }
    }
    return {};
}

constexpr FieldSpec audit_fields[] = {
    field<&AuditJson::id>("id", required),
    field<&AuditJson::actor_id>("actorId", optional),
    field<&AuditJson::action>("action", required),
    field<&AuditJson::target_type>("targetType", optional),
    field<&AuditJson::target_id>("targetId", optional),
    field<&AuditJson::created_at>("createdAt", required),
};
constexpr RecordSpec audit_spec{"struct AuditJson", audit_fields, ArrayForm::Never, &finish_audit};

constexpr FieldSpec audit_list_fields[] = {
    list_field<&AuditListJson::events>("events", audit_spec, required),
    field<&AuditListJson::next>("next", optional),
};
constexpr RecordSpec audit_list_spec =
    unique_keys({"struct AuditListJson", audit_list_fields, ArrayForm::Never});

constexpr FieldSpec via_fields[] = {
    field<&ViaJson::type>("type", required),
    field<&ViaJson::id>("id", optional),
};
constexpr RecordSpec via_spec{"struct ViaJson", via_fields, ArrayForm::Never};

constexpr FieldSpec member_item_fields[] = {
    field<&MemberItemJson::item_id>("itemId", required),
    field<&MemberItemJson::permission>("permission", required),
    field<&MemberItemJson::current>("current", required),
    record_field<&MemberItemJson::via>("via", via_spec, required),
};
constexpr RecordSpec member_item_spec{"struct MemberItemJson", member_item_fields,
                                      ArrayForm::Never};

constexpr FieldSpec member_items_fields[] = {
    list_field<&MemberItemsJson::items>("items", member_item_spec, required),
};
constexpr RecordSpec member_items_spec{"struct MemberItemsJson", member_items_fields,
                                       ArrayForm::Never};

}  // namespace
}  // namespace detail

std::expected<AuditListJson, vault::ReadError> read_audit_list_json(std::string_view text) {
    return detail::read_record<AuditListJson>(text, detail::audit_list_spec);
}

// Builds the query without a leading "?". An absent filter adds no pair, and neither does an empty
// text: with only category "a" and an empty `from` set, the one pair is category=a. Ids are tested
// for presence alone.
std::string audit_query_text(const AuditQuery& query) {
    vault::FormPairs pairs;
    const auto add_id = [&](std::string_view key, const std::optional<vault::IdBytes>& id) {
        if (id) {
            pairs.emplace_back(std::string(key), uuid_text(*id));
        }
    };
    const auto add_text = [&](std::string_view key, const std::optional<std::string>& text) {
        if (text && !text->empty()) {
            pairs.emplace_back(std::string(key), *text);
        }
    };
    add_id("actor", query.actor);
    add_id("target", query.target);
    add_text("category", query.category);
    add_text("from", query.from);
    add_text("to", query.to);
    add_text("cursor", query.cursor);
    return vault::serialize_form_urlencoded(pairs);
}

std::expected<AuditListJson, ClientError> fetch_audit_events(const ApiClient& client,
                                                             std::string_view token,
                                                             const vault::IdBytes& space_id,
                                                             const AuditQuery& query,
                                                             std::stop_token cancel) {
    // The "?" is added even when no filter is set. A request that can't be built ends the call
    // here, before sending.
    auto request = client.authorized_request(
        Method::Get, space_path(space_id) + "/audit?" + audit_query_text(query), token);
    if (!request) {
        return std::unexpected(std::move(request.error()));
    }
    return detail::send_for_record<AuditListJson>(client, *request, detail::audit_list_spec,
                                                  std::move(cancel));
}

std::expected<MemberItemsJson, vault::ReadError> read_member_items_json(std::string_view text) {
    return detail::read_record<MemberItemsJson>(text, detail::member_items_spec);
}

// Keeps the order of the answer but drops an item whose permission text doesn't parse, so the
// result can be shorter than the input: three items with one unknown permission give two. The
// reserved size is therefore an upper bound.
std::vector<MemberItem> load_member_items(const MemberItemsJson& json) {
    std::vector<MemberItem> items;
    items.reserve(json.items.size());
    for (const MemberItemJson& item : json.items) {
        const auto permission = vault::parse_item_permission(item.permission);
        if (!permission) {
            continue;
        }
        MemberItem kept{item.item_id, *permission, item.current, std::nullopt};
        // Only a "group" source fills `group_id`. Since `id` is optional in `via_fields`, an empty
        // `group_id` can mean another kind of source or a group sent without its id.
        if (item.via.type == "group") {
            kept.group_id = item.via.id;
        }
        items.push_back(kept);
    }
    return items;
}

std::expected<std::vector<MemberItem>, ClientError> member_items(const ApiClient& client,
                                                                 std::string_view token,
                                                                 const vault::IdBytes& space_id,
                                                                 const vault::IdBytes& user_id,
                                                                 std::stop_token cancel) {
    auto request = client.authorized_request(
        Method::Get, space_path(space_id) + "/members/" + uuid_text(user_id) + "/items", token);
    if (!request) {
        return std::unexpected(std::move(request.error()));
    }
    // The answer must fit `member_items_spec` as a whole, so a missing required field fails the
    // call, unlike an unknown permission, which costs just its own item.
    auto answer = detail::send_for_record<MemberItemsJson>(
        client, *request, detail::member_items_spec, std::move(cancel));
    if (!answer) {
        return std::unexpected(std::move(answer.error()));
    }
    return load_member_items(*answer);
}

}  // namespace vorlamen::sync
