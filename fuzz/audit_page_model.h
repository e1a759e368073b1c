#pragma once

// What a page of a space's activity log holds, said apart from its reader: the page as the server
// would write it, and a plain JSON parse of the text it was read from.

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "sync/client/api_client.h"
#include "sync/spaces/space_audit.h"

namespace vorlamen::fuzz {

// The page as the server would write it.
inline std::string written_audit_page(const sync::AuditListJson& page) {
    nlohmann::ordered_json events = nlohmann::ordered_json::array();
    for (const sync::AuditJson& event : page.events) {
        nlohmann::ordered_json out = nlohmann::ordered_json::object();
        out["id"] = sync::uuid_text(event.id);
        if (event.actor_id) {
            out["actorId"] = sync::uuid_text(*event.actor_id);
        }
        out["action"] = event.action;
        if (event.target_type) {
            out["targetType"] = *event.target_type;
        }
        if (event.target_id) {
            out["targetId"] = *event.target_id;
        }
        out["createdAt"] = event.created_at;
        if (event.details) {
            out["details"] = *event.details;
        }
        events.push_back(std::move(out));
    }
    nlohmann::ordered_json out = {{"events", std::move(events)}};
    if (page.next) {
        out["next"] = *page.next;
    }
    return out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// What a plain parse of the text says of one event's text key: its string, or none.
inline std::optional<std::string> plain_text(const nlohmann::ordered_json& event, const char* key) {
    const auto found = event.find(key);
    if (found == event.end() || !found->is_string()) {
        return std::nullopt;
    }
    return found->get<std::string>();
}

// Written as JSON, the page reads back the same.
[[nodiscard]] inline bool audit_page_reads_back(const sync::AuditListJson& page) {
    const auto again = sync::read_audit_list_json(written_audit_page(page));
    return again.has_value() && *again == page;
}

// A plain parse of the accepted text finds the same events in the same order, each with the same
// strings and with "details" exactly when the text gives one that is not null, and the same next
// cursor. Texts nlohmann's parser refuses are not judged.
[[nodiscard]] inline bool audit_page_agrees(std::string_view text,
                                            const sync::AuditListJson& page) {
    const auto plain = nlohmann::ordered_json::parse(text, nullptr, false);
    if (plain.is_discarded()) {
        return true;
    }
    if (!plain.is_object() || !plain.contains("events") || !plain["events"].is_array() ||
        plain["events"].size() != page.events.size()) {
        return false;
    }
    for (std::size_t i = 0; i < page.events.size(); ++i) {
        const nlohmann::ordered_json& raw = plain["events"][i];
        const sync::AuditJson& event = page.events[i];
        const bool has_details = raw.contains("details") && !raw["details"].is_null();
        if (plain_text(raw, "action") != event.action ||
            plain_text(raw, "createdAt") != event.created_at ||
            plain_text(raw, "targetType") != event.target_type ||
            plain_text(raw, "targetId") != event.target_id ||
            event.details.has_value() != has_details) {
            return false;
        }
    }
    return plain_text(plain, "next") == page.next;
}

}  // namespace vorlamen::fuzz
