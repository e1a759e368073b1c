// The item reader on arbitrary text. A read returns an item or one error, never crashes or leaks;
// an item read writes back (full form) to text that reads to the same item, and its shared form
// is a fixed point; where the text parses as a value without repeated keys, the value path gives
// the same item or the same failure kind (surplus values aside: trailing text on the text path,
// a wrong length on the value path).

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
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
