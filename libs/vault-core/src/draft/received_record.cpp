/*
 * Converts between a set of item ids and its JSON text. Reading takes a bare array or an object
 * holding the array under "items", and the first error ends it without a partial set; writing
 * produces the object form.
 */
#include "vault/draft/received_record.h"

#include <utility>

#include "vault/item_reader/item_reader.h"
#include "vault/item_reader/json_value.h"
#include "vault/item_reader/uuid_text.h"

namespace vorlamen::vault {

std::expected<std::set<ItemId>, ReadError> id_set_from_items(std::string_view text) {
    auto parsed = parse_json_value(text);
    if (!parsed) {
        return std::unexpected(std::move(parsed.error()));
    }
    // Points into parsed, which therefore has to stay alive and unmoved until the list is read
    // below.
    JsonValue* list = nullptr;
    if (parsed->type() == JsonValue::Type::Array) {
        list = &*parsed;
    } else if (parsed->type() == JsonValue::Type::Object) {
        for (JsonMember& member : parsed->as_object()) {
            if (member.key != std::string_view("items")) {
                continue;
            }
            // The loop runs on after a match so that a second "items" is refused instead of one of
            // them silently winning.
            if (list != nullptr) {
                return std::unexpected(ReadError{ReadErrorKind::DuplicateField,
                                                 "duplicate field \"items\" in the record "
                                                 "\"received\"",
                                                 std::nullopt, std::nullopt});
            }
            list = &member.value;
        }
        // An object without "items" means no ids, not an error.
        if (list == nullptr) {
            return std::set<ItemId>();
        }
    } else {
        return std::unexpected(ReadError{ReadErrorKind::WrongType,
                                         "the record \"received\" must be an object or a list",
                                         std::nullopt, std::nullopt});
    }
    auto texts = read_text_list(std::move(*list));
    if (!texts) {
        return std::unexpected(std::move(texts.error()));
    }
    std::set<ItemId> ids;
    for (const SecretString& id_text : *texts) {
        const std::optional<ItemId> id = parse_uuid_text(id_text.view());
        if (!id) {
            return std::unexpected(ReadError{ReadErrorKind::BadTextForm,
                                             "an element of \"items\": not a UUID text",
                                             std::nullopt, std::nullopt});
        }
        // An id listed twice collapses into one entry without an error.
        ids.insert(*id);
    }
    return ids;
}

std::string received_record_json(const std::set<ItemId>& ids) {
    constexpr std::string_view head = "{\"items\":[";
    constexpr std::size_t quoted_id = 38;  // 36 characters and two quotes
    std::string json;
    // Room for the head, each id with a comma, and the closing "]}". Two ids reserve 10 + 2 * 39 +
    // 2 = 90 and use 89, since the first has no comma.
    json.reserve(head.size() + ids.size() * (quoted_id + 1) + 2);
    json += head;
    bool first = true;
    for (const ItemId& id : ids) {
        if (!first) {
            json += ',';
        }
        first = false;
        json += '"';
        json += id.to_string();
        json += '"';
    }
    json += "]}";
    return json;
}

}  // namespace vorlamen::vault
