/*
 * Merges two edited copies of an item against a base, member by member, on JSON trees. An item
 * first becomes a tree through its canonical JSON; the merge then compares each side with the base
 * to see which one changed a member, and deep-copies the chosen value into a new tree. The inputs
 * are only read. A clash the rules cannot settle takes the preferred side and raises the conflict
 * flag in the result.
 */
#include "sync/item_merge.h"

#include <optional>
#include <string_view>
#include <utility>

#include "vault/item_reader/item_reader.h"

namespace vorlamen::sync {
namespace {

using vault::JsonValue;
using Type = vault::JsonValue::Type;

// Stands in for an absent member, so that member_or_null can return a reference that is still
// valid after the call.
const JsonValue null_value{};

// Stops at the first match. A value that is not an object has no members, so a null or scalar base
// acts like an empty object.
const JsonValue* member(const JsonValue& object, std::string_view key) {
    if (object.type() != Type::Object) {
        return nullptr;
    }
    for (const vault::JsonMember& m : object.as_object()) {
        if (m.key.view() == key) {
            return &m.value;
        }
    }
    return nullptr;
}

// Makes an absent member and an explicit null look the same, which lets the merge treat a removal
// as a change to null.
const JsonValue& member_or_null(const JsonValue& object, std::string_view key) {
    const JsonValue* found = member(object, key);
    return found == nullptr ? null_value : *found;
}

// The fetched_at of a site icon that reads whole, or none.
std::optional<std::int64_t> icon_fetched_at(const JsonValue& value) {
    if (value.type() != Type::Object) {
        return std::nullopt;
    }
    auto icon = vault::read_site_icon(copy_json_value(value));
    if (!icon || !icon->has_value()) {
        return std::nullopt;
    }
    return (*icon)->fetched_at;
}

// Chooses by time, not by preferred side: 100 on the left and 200 on the right gives the right,
// and a tie keeps the left. An icon that does not read loses to the other side; if neither reads,
// the right is returned. The result refers to an argument, so it must be copied to outlive it.
const JsonValue& later_icon(const JsonValue& left, const JsonValue& right) {
    const auto left_at = icon_fetched_at(left);
    const auto right_at = icon_fetched_at(right);
    if (!left_at) {
        return right;
    }
    if (!right_at) {
        return left;
    }
    return *right_at > *left_at ? right : left;
}

}  // namespace

std::expected<JsonValue, vault::VaultError> item_to_json_value(const vault::Item& item) {
    auto canonical = item.to_canonical_json();
    if (!canonical) {
        return std::unexpected(std::move(canonical.error()));
    }
    // `canonical` wipes itself when it goes.
    auto value = vault::parse_json_value(
        std::string_view(reinterpret_cast<const char*>(canonical->data()), canonical->size()));
    if (!value) {
        return std::unexpected(vault::VaultError(vault::VaultErrorKind::Corrupted));
    }
    return std::move(*value);
}

// Recurses into arrays and objects and builds every string and key as a new SecretString, so that
// text from a vault item stays in that type in the copy too.
JsonValue copy_json_value(const JsonValue& value) {
    switch (value.type()) {
        case Type::Null:
            return JsonValue{};
        case Type::Boolean:
            return JsonValue(value.as_bool());
        case Type::Unsigned:
            return JsonValue(value.as_unsigned());
        case Type::Signed:
            return JsonValue(value.as_signed());
        case Type::Float:
            return JsonValue(value.as_float());
        case Type::String:
            return JsonValue(vault::SecretString(value.as_string().view()));
        case Type::Array: {
            vault::JsonArray array;
            array.reserve(value.as_array().size());
            for (const JsonValue& element : value.as_array()) {
                array.push_back(copy_json_value(element));
            }
            return JsonValue(std::move(array));
        }
        case Type::Object: {
            vault::JsonObject object;
            object.reserve(value.as_object().size());
            for (const vault::JsonMember& m : value.as_object()) {
                object.push_back({vault::SecretString(m.key.view()), copy_json_value(m.value)});
            }
            return JsonValue(std::move(object));
        }
    }
    return JsonValue{};
}

// Types must match first, so an unsigned 1 and a float 1.0 differ. Arrays compare by position,
// objects by key: {a:1, b:2} equals {b:2, a:1}.
bool same_json_value(const JsonValue& a, const JsonValue& b) {
    if (a.type() != b.type()) {
        return false;
    }
    switch (a.type()) {
        case Type::Null:
            return true;
        case Type::Boolean:
            return a.as_bool() == b.as_bool();
        case Type::Unsigned:
            return a.as_unsigned() == b.as_unsigned();
        case Type::Signed:
            return a.as_signed() == b.as_signed();
        case Type::Float:
            return a.as_float() == b.as_float();
        case Type::String:
            return a.as_string() == b.as_string();
        case Type::Array: {
            const vault::JsonArray& x = a.as_array();
            const vault::JsonArray& y = b.as_array();
            if (x.size() != y.size()) {
                return false;
            }
            for (std::size_t i = 0; i < x.size(); ++i) {
                if (!same_json_value(x[i], y[i])) {
                    return false;
                }
            }
            return true;
        }
        case Type::Object: {
            if (a.as_object().size() != b.as_object().size()) {
                return false;
            }
            for (const vault::JsonMember& m : a.as_object()) {
                const JsonValue* other = member(b, m.key.view());
                if (other == nullptr || !same_json_value(m.value, *other)) {
                    return false;
                }
            }
            return true;
        }
    }
    return false;
}

MergedValue merge_json_values(const JsonValue& base, const JsonValue& left, const JsonValue& right,
                              bool prefer_left) {
    // Members can only be paired between two objects. Otherwise the preferred side is taken whole
    // and reported as a conflict, without a look at the base.
    if (left.type() != Type::Object || right.type() != Type::Object) {
        return {copy_json_value(prefer_left ? left : right), true};
    }
    bool conflict = false;
    vault::JsonObject merged;
    const auto visit = [&](std::string_view key) {
        const JsonValue& b = member_or_null(base, key);
        const JsonValue& l = member_or_null(left, key);
        const JsonValue& r = member_or_null(right, key);
        JsonValue result;
        // The left value stands when both sides agree or only the left changed: base A, left B,
        // right A gives B. updated_at is the left's in every case and never counts as a conflict.
        if (key == "updated_at" || same_json_value(l, r) || same_json_value(r, b)) {
            result = copy_json_value(l);
        } else if (same_json_value(l, b)) {
            result = copy_json_value(r);
        } else if (key == "content" && l.type() == Type::Object && r.type() == Type::Object) {
            // Going one level down keeps edits to different fields of content from clashing. The
            // flag is or-ed so that a conflict found in an earlier member is not lost.
            MergedValue inner = merge_json_values(b, l, r, prefer_left);
            conflict = conflict || inner.conflict;
            result = std::move(inner.value);
        } else if (key == "site_icon") {
            result = copy_json_value(later_icon(l, r));
        } else {
            // Both sides changed the member differently: base A, left B, right C gives B with
            // prefer_left, else C. A removal against an edit ends here too, so the member may
            // vanish and still be flagged.
            result = copy_json_value(prefer_left ? l : r);
            conflict = true;
        }
        // Null means removed, so the member is left out rather than written as null.
        if (!result.is_null()) {
            merged.push_back({vault::SecretString(key), std::move(result)});
        }
    };
    for (const vault::JsonMember& m : left.as_object()) {
        visit(m.key.view());
    }
    // Only keys the left lacks are visited here; a shared key would otherwise be added twice. A
    // key found in the base alone is reached by neither loop and so stays removed.
    for (const vault::JsonMember& m : right.as_object()) {
        if (member(left, m.key.view()) == nullptr) {
            visit(m.key.view());
        }
    }
    return {JsonValue(std::move(merged)), conflict};
}

}  // namespace vorlamen::sync
