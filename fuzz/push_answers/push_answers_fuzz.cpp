// The answers of a push (refusals, item and record answers) and the merge of a refused edit on
// arbitrary bytes. The first byte picks the preferred side; three sized texts are the base, this
// device's and the server's values. A refusal body reads as a conflict or not, never crashes, and
// a record answer holds what its JSON says. A merge of any three values ends, and for two objects:
// a side unchanged from the base gives the other side, without a conflict, its null members left
// out ("updated_at" always this device's); every merged member is one side's but for "content";
// and a merge without a conflict does not depend on the preferred side.

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "fuzz_account_json.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "sync/client/api_client.h"
#include "sync/engine/item_merge.h"
#include "sync/engine/record_push.h"
#include "sync/records/item_json.h"
#include "sync/records/sync_records.h"

namespace {

using namespace vorlamen;
using fuzz::require;
using Type = vault::JsonValue::Type;

const vault::JsonValue null_value;

const vault::JsonValue& member_or_null(const vault::JsonValue& object, std::string_view key) {
    if (object.type() == Type::Object) {
        for (const vault::JsonMember& m : object.as_object()) {
            if (m.key.view() == key) {
                return m.value;
            }
        }
    }
    return null_value;
}

bool has_member(const vault::JsonValue& object, std::string_view key) {
    for (const vault::JsonMember& m : object.as_object()) {
        if (m.key.view() == key) {
            return true;
        }
    }
    return false;
}

// No key twice among an object's own members (a repeated key has no one reading to check).
bool keys_once(const vault::JsonValue& value) {
    if (value.type() != Type::Object) {
        return true;
    }
    std::set<std::string_view> keys;
    for (const vault::JsonMember& m : value.as_object()) {
        if (!keys.insert(m.key.view()).second) {
            return false;
        }
    }
    return true;
}

// `side`'s members but the null ones, "updated_at" taken from `updated` instead.
vault::JsonValue expected_side(const vault::JsonValue& side, const vault::JsonValue& updated) {
    vault::JsonObject members;
    for (const vault::JsonMember& m : side.as_object()) {
        const vault::JsonValue& value =
            m.key.view() == "updated_at" ? member_or_null(updated, "updated_at") : m.value;
        if (!value.is_null()) {
            members.push_back({vault::SecretString(m.key.view()), sync::copy_json_value(value)});
        }
    }
    if (!has_member(side, "updated_at")) {
        const vault::JsonValue& value = member_or_null(updated, "updated_at");
        if (!value.is_null()) {
            members.push_back({vault::SecretString("updated_at"), sync::copy_json_value(value)});
        }
    }
    return vault::JsonValue(std::move(members));
}

void check_merge(const vault::JsonValue& base, const vault::JsonValue& left,
                 const vault::JsonValue& right, bool prefer_left) {
    const sync::MergedValue merged = sync::merge_json_values(base, left, right, prefer_left);
    require(merged.value.type() == Type::Object);
    for (const vault::JsonMember& m : merged.value.as_object()) {
        const std::string_view key = m.key.view();
        require(!m.value.is_null() && (has_member(left, key) || has_member(right, key)));
        if (key != "content") {
            require(sync::same_json_value(m.value, member_or_null(left, key)) ||
                    sync::same_json_value(m.value, member_or_null(right, key)));
        }
    }
    if (!merged.conflict) {
        const sync::MergedValue other = sync::merge_json_values(base, left, right, !prefer_left);
        require(!other.conflict && sync::same_json_value(other.value, merged.value));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    const bool prefer_left = (input.byte() & 1) != 0;
    const std::string_view base_text = input.sized_text();
    const std::string_view left_text = input.sized_text();
    const std::string_view right_text = input.sized_text();

    for (std::string_view text : {base_text, left_text, right_text}) {
        auto value = sync::parse_api_json(text);
        if (value) {
            if (auto conflict = sync::read_conflict_json_value(*value)) {
                fuzz::require_text(fuzz::member(*value, "error", 0), conflict->error);
            }
        }
        (void)sync::read_item_response(text);
        if (auto response = sync::read_record_response(text)) {
            require(value.has_value());
            const fuzz::Json* record = fuzz::member(*value, "record", 0);
            require(record != nullptr);
            fuzz::require_text(fuzz::member(*record, "name", 0), response->record.name);
            fuzz::require_number(fuzz::member(*record, "version", 1), response->record.version);
            fuzz::require_bytes(fuzz::member(*record, "ciphertext", 2),
                                response->record.ciphertext);
        }
    }

    auto base = vault::parse_json_value(base_text);
    auto left = vault::parse_json_value(left_text);
    auto right = vault::parse_json_value(right_text);
    if (!base || !left || !right) {
        return 0;
    }
    const sync::MergedValue merged = sync::merge_json_values(*base, *left, *right, prefer_left);
    if (left->type() != Type::Object || right->type() != Type::Object) {
        require(merged.conflict &&
                sync::same_json_value(merged.value, prefer_left ? *left : *right));
        return 0;
    }
    if (!keys_once(*base) || !keys_once(*left) || !keys_once(*right)) {
        return 0;
    }
    check_merge(*base, *left, *right, prefer_left);
    const vault::JsonValue& from = base->type() == Type::Object ? *base : null_value;
    if (from.type() == Type::Object) {
        // The server unchanged: this device's edit, whole.
        const sync::MergedValue kept = sync::merge_json_values(from, *left, from, prefer_left);
        require(!kept.conflict && sync::same_json_value(kept.value, expected_side(*left, *left)));
        // This device unchanged: the server's edit, with this device's "updated_at".
        const sync::MergedValue taken = sync::merge_json_values(from, from, *right, prefer_left);
        require(!taken.conflict && sync::same_json_value(taken.value, expected_side(*right, from)));
    }
    // Both sides made the same edit.
    const sync::MergedValue same = sync::merge_json_values(*base, *left, *left, prefer_left);
    require(!same.conflict && sync::same_json_value(same.value, expected_side(*left, *left)));
    return 0;
}
