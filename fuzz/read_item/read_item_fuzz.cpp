// The item reader on arbitrary text. A read returns an item or one error, never crashes or leaks;
// an item read writes back (full form) to text that reads to the same item, and its shared form
// is a fixed point; where the text parses as a value without repeated keys, the value path gives
// the same item or the same failure kind (surplus values aside: trailing text on the text path,
// a wrong length on the value path).
//
// An input whose first byte is 1 to 3 hands the rest to another reader of stored text:
//   1  the prefix reader, as over a backup's item list: items separated by white space and one
//      ",", each read where the last one ended. A failure leaves `consumed` unchanged; an item
//      ends in "}" or "]" at `consumed`, and its prefix reads alone (whole or as a prefix) to the
//      same item. Where the whole text reads as one item, the prefix reader gives it too, with
//      only white space after.
//   2  the custom field list reader, and
//   3  the site icon reader (an icon cache row): each agrees with the value path as above (a null
//      icon being no icon there and a wrong type here), and what it reads writes back to text
//      that reads the same.

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "vault/item_reader/item_reader.h"
#include "vault/item_reader/json_value.h"

namespace {

using namespace vorlamen::vault;

using vorlamen::fuzz::require;

std::string_view as_text(const SecretBytes& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

bool has_repeated_key(const JsonValue& root) {
    std::vector<const JsonValue*> pending{&root};
    while (!pending.empty()) {
        const JsonValue* value = pending.back();
        pending.pop_back();
        if (value->type() == JsonValue::Type::Array) {
            for (const JsonValue& element : value->as_array()) {
                pending.push_back(&element);
            }
        } else if (value->type() == JsonValue::Type::Object) {
            const JsonObject& object = value->as_object();
            for (std::size_t i = 0; i < object.size(); ++i) {
                for (std::size_t j = 0; j < i; ++j) {
                    if (object[i].key.view() == object[j].key.view()) {
                        return true;
                    }
                }
                pending.push_back(&object[i].value);
            }
        }
    }
    return false;
}

// The two paths of one reader, where the text parses as a value without repeated keys.
template <class Result, class ValueResult>
void require_same_reading(const Result& on_text, const ValueResult& on_value) {
    require(on_value.has_value() == on_text.has_value());
    if (on_text) {
        require(*on_value == *on_text);
        return;
    }
    const ReadErrorKind text_kind = on_text.error().kind;
    const ReadErrorKind value_kind = on_value.error().kind;
    require(text_kind == value_kind ||
            (text_kind == ReadErrorKind::TrailingText && value_kind == ReadErrorKind::WrongLength));
    require(!on_value.error().line.has_value());
}

bool is_json_white_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::size_t skip_white_space(std::string_view text, std::size_t at) {
    while (at < text.size() && is_json_white_space(text[at])) {
        ++at;
    }
    return at;
}

// At most this many items per input: enough for lists, bounded for long inputs.
constexpr int max_listed_items = 16;

void read_prefixes(std::string_view text) {
    const auto whole = read_item_json(text);
    std::size_t at = 0;
    for (int n = 0; n < max_listed_items; ++n) {
        const std::string_view rest = text.substr(at);
        const std::size_t untouched = rest.size() + 1;
        std::size_t consumed = untouched;
        const auto item = read_item_json_prefix(rest, consumed);
        if (!item) {
            require(consumed == untouched && !(n == 0 && whole));
            return;
        }
        require(consumed > 0 && consumed <= rest.size());
        require(rest[consumed - 1] == '}' || rest[consumed - 1] == ']');
        const std::string_view prefix = rest.substr(0, consumed);
        const auto alone = read_item_json(prefix);
        require(alone.has_value() && *alone == *item);
        std::size_t consumed_again = 0;
        const auto again = read_item_json_prefix(prefix, consumed_again);
        require(again.has_value() && *again == *item && consumed_again == consumed);
        const std::size_t after = skip_white_space(rest, consumed);
        if (n == 0 && whole) {
            require(*whole == *item && after == rest.size());
        }
        if (after == rest.size() || rest[after] != ',') {
            return;
        }
        at += skip_white_space(rest, after + 1);
    }
}

void read_custom_field_list(std::string_view text) {
    const auto fields = read_custom_fields_json(text);
    if (fields) {
        Item item;
        item.fields = *fields;
        const auto written = item.to_json();
        require(written.has_value());
        const auto back = read_item_json(as_text(*written));
        require(back.has_value() && back->fields == *fields);
    } else {
        require(fields.error().line.has_value() && fields.error().column.has_value());
    }
    auto value = parse_json_value(text);
    if (value && !has_repeated_key(*value)) {
        require_same_reading(fields, read_custom_fields(std::move(*value)));
    }
}

void read_icon(std::string_view text) {
    const auto icon = read_site_icon_json(text);
    if (icon) {
        const auto written = icon->to_json();
        require(written.has_value());
        const auto back = read_site_icon_json(
            std::string_view(reinterpret_cast<const char*>(written->data()), written->size()));
        require(back.has_value() && *back == *icon);
    } else {
        require(icon.error().line.has_value() && icon.error().column.has_value());
    }
    auto value = parse_json_value(text);
    if (!value || has_repeated_key(*value)) {
        return;
    }
    const bool is_null = value->type() == JsonValue::Type::Null;
    auto from_value = read_site_icon(std::move(*value));
    if (is_null) {
        require(from_value.has_value() && !from_value->has_value());
        require(!icon && icon.error().kind == ReadErrorKind::WrongType);
        return;
    }
    require(from_value.has_value() == icon.has_value());
    if (icon) {
        require(from_value->has_value() && **from_value == *icon);
    } else {
        const ReadErrorKind text_kind = icon.error().kind;
        const ReadErrorKind value_kind = from_value.error().kind;
        require(text_kind == value_kind || (text_kind == ReadErrorKind::TrailingText &&
                                            value_kind == ReadErrorKind::WrongLength));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0 && data[0] >= 1 && data[0] <= 3) {
        const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
        if (data[0] == 1) {
            read_prefixes(rest);
        } else if (data[0] == 2) {
            read_custom_field_list(rest);
        } else {
            read_icon(rest);
        }
        return 0;
    }
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto item = read_item_json(text);
    if (!item) {
        require(item.error().line.has_value() && item.error().column.has_value());
    } else {
        auto full = item->to_json();
        require(full.has_value());
        auto again = read_item_json(as_text(*full));
        require(again.has_value() && *again == *item);

        auto shared = item->to_canonical_json();
        require(shared.has_value());
        auto from_shared = read_item_json(as_text(*shared));
        require(from_shared.has_value());
        auto shared_again = from_shared->to_canonical_json();
        require(shared_again.has_value() && as_text(*shared_again) == as_text(*shared));
    }

    auto value = parse_json_value(text);
    if (!value || has_repeated_key(*value)) {
        return 0;
    }
    auto from_value = read_item_value(std::move(*value));
    require(from_value.has_value() == item.has_value());
    if (item) {
        require(*from_value == *item);
    } else {
        const ReadErrorKind on_text = item.error().kind;
        const ReadErrorKind on_value = from_value.error().kind;
        require(on_text == on_value ||
                (on_text == ReadErrorKind::TrailingText && on_value == ReadErrorKind::WrongLength));
        require(!from_value.error().line.has_value());
    }
    return 0;
}
