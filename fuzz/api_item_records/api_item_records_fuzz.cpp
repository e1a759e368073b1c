// The item, access-list and history readers on arbitrary bytes: a record or a refusal, never a
// crash. A record read from the text is also read, equal, from the text's generic value; the value
// may read where the text does not only when the text repeats a key. Each member of an item read
// (its owner and grant too) holds what the JSON value says under its name or at its place.

#include <cstdint>
#include <string_view>

#include "fuzz_account_json.h"
#include "fuzz_check.h"
#include "repeated_keys.h"
#include "sync/client/api_client.h"
#include "sync/records/item_access.h"
#include "sync/records/item_json.h"
#include "sync/records/item_versions.h"
#include "sync/records/sync_records.h"

namespace {

using vorlamen::fuzz::require;

// Text and value readings of one record agree but for repeated keys.
template <class FromText, class FromValue>
void agree(std::string_view text, const std::optional<nlohmann::ordered_json>& value, bool repeated,
           FromText from_text, FromValue from_value) {
    // The text reading decides the direction of the check. When it succeeds, the generic value
    // must exist and its reader must succeed with an equal record.
    auto read = from_text(text);
    if (read) {
        require(value.has_value());
        auto again = from_value(*value);
        require(again && *again == *read);
    } else if (value && from_value(*value)) {
        // The value reader accepted what the text reader refused, which passes only for a text
        // with a repeated key, such as one giving "id" twice. When both refuse, or there is no
        // value, nothing is checked.
        require(repeated);
    }
}

using vorlamen::fuzz::Json;
using vorlamen::fuzz::member;

// Each lookup gives a member's name for the object form and its place for the array form, so
// "deleted" is also the third element. A missing owner arrives as null and fails the first check,
// before it is dereferenced.
void require_owner(const Json* value, const vorlamen::sync::OwnerJson& read) {
    namespace fuzz = vorlamen::fuzz;
    require(value != nullptr && (value->is_object() || value->is_array()));
    fuzz::require_text(member(*value, "type", 0), read.type);
    fuzz::require_id(member(*value, "id", 1), read.id);
    fuzz::require_flag(member(*value, "deleted", 2), read.deleted);
}

// Places 0 to 7 follow the array form's order, so a member inserted in the middle shifts the
// number of each one after it.
void require_access(const Json* value, const vorlamen::sync::AccessJson& read) {
    namespace fuzz = vorlamen::fuzz;
    require(value != nullptr && (value->is_object() || value->is_array()));
    const Json* type = member(*value, "granteeType", 0);
    // A grant may leave out "granteeType"; the reader must then have filled in "user".
    if (type == nullptr) {
        require(read.grantee_type == "user");
    } else {
        fuzz::require_text(type, read.grantee_type);
    }
    fuzz::require_optional(member(*value, "granteeId", 1), read.grantee_id, fuzz::require_id);
    fuzz::require_text(member(*value, "permission", 2), read.permission);
    fuzz::require_number(member(*value, "itemKeyEpoch", 3), read.item_key_epoch);
    fuzz::require_number(member(*value, "granteeKeyEpoch", 4), read.grantee_key_epoch);
    fuzz::require_bytes(member(*value, "wrappedKey", 5), read.wrapped_key);
    fuzz::require_id(member(*value, "grantedBy", 6), read.granted_by);
    fuzz::require_bytes(member(*value, "signature", 7), read.signature);
}

// Checks one item and, through the two helpers above, its nested owner and grant. The single item,
// the list and the response below all go through it.
void require_item(const Json* value, const vorlamen::sync::ItemJson& read) {
    namespace fuzz = vorlamen::fuzz;
    require(value != nullptr && (value->is_object() || value->is_array()));
    fuzz::require_id(member(*value, "id", 0), read.id);
    require_owner(member(*value, "owner", 1), read.owner);
    fuzz::require_number(member(*value, "version", 2), read.version);
    fuzz::require_number(member(*value, "keyEpoch", 3), read.key_epoch);
    fuzz::require_bytes(member(*value, "ciphertext", 4), read.ciphertext);
    fuzz::require_id(member(*value, "authorId", 5), read.author_id);
    fuzz::require_bytes(member(*value, "signature", 6), read.signature);
    fuzz::require_text(member(*value, "updatedAt", 7), read.updated_at);
    fuzz::require_text_or_none(member(*value, "deletedAt", 8), read.deleted_at);
    fuzz::require_flag(member(*value, "rekeyPending", 9), read.rekey_pending);
    const Json* count = member(*value, "accessCount", 10);
    // Without "accessCount" the item must read as having exactly 1 access; a count that is present
    // must match as a number.
    if (count == nullptr) {
        require(read.access_count == 1);
    } else {
        fuzz::require_number(count, read.access_count);
    }
    fuzz::require_text_or_none(member(*value, "level", 11), read.level);
    require_access(member(*value, "access", 12), read.access);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlamen::sync;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // Stays empty when the text is not JSON; a record read from such a text then fails in the
    // agreement check.
    std::optional<nlohmann::ordered_json> value;
    if (auto parsed = parse_api_json(text)) {
        value = std::move(*parsed);
    }
    // Taken from the raw text, because a parsed object no longer shows that a key came twice.
    const bool repeated = vorlamen::fuzz::has_repeated_key(text);

    agree(
        text, value, repeated, [](std::string_view t) { return read_item_json(t); },
        [](const nlohmann::ordered_json& v) { return read_item_json_value(v); });
    if (auto item = read_item_json(text)) {
        // The dereference relies on the agreement check just before, which has already required a
        // value for a text that reads as an item.
        require_item(&*value, *item);
    }
    agree(
        text, value, repeated, [](std::string_view t) { return read_access_list_json(t); },
        [](const nlohmann::ordered_json& v) { return read_access_list_json_value(v); });
    if (auto list = read_item_json_list(text)) {
        // The sizes are compared before the loop, so each index is within both the JSON array and
        // the list read.
        require(value && value->is_array() && value->size() == list->size());
        for (std::size_t i = 0; i < list->size(); ++i) {
            require_item(&(*value)[i], (*list)[i]);
        }
    }
    if (auto response = read_item_response(text)) {
        require(value.has_value());
        // An answer without "item" gives null here, which the item check rejects.
        require_item(member(*value, "item", 0), response->item);
    }
    if (auto versions = read_versions_json(text)) {
        for (const VersionJson& version : versions->versions) {
            // A version may come without an owner, but one that is present must not be marked
            // deleted.
            require(!version.owner || !version.owner->deleted);
        }
    }
    if (value) {
        if (auto conflict = read_conflict_json_value(*value)) {
            // The conflict is read from the generic value alone. If that is not an object it must
            // have size 3, which also rules out scalars, since nlohmann gives null size 0 and
            // other single values size 1.
            require(value->is_object() || value->size() == 3);
        }
    }
    return 0;
}
