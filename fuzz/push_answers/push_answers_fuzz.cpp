// The answers of a push (refusals, item and record answers) and the merge of a refused edit on
// arbitrary bytes. The first byte picks the preferred side; three sized texts are the base, this
// device's and the server's values. A refusal body reads as a conflict or not, never crashes; a
// merge of any three values ends, and merging a value with itself changes nothing.

#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "sync/client/api_client.h"
#include "sync/engine/item_merge.h"
#include "sync/engine/record_push.h"
#include "sync/records/item_json.h"
#include "sync/records/sync_records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlamen;
    using fuzz::require;
    fuzz::FuzzInput input(data, size);
    const bool prefer_left = (input.byte() & 1) != 0;
    const std::string_view base_text = input.sized_text();
    const std::string_view left_text = input.sized_text();
    const std::string_view right_text = input.sized_text();

    for (std::string_view text : {base_text, left_text, right_text}) {
        if (auto value = sync::parse_api_json(text)) {
            (void)sync::read_conflict_json_value(*value);
        }
        (void)sync::read_item_response(text);
        (void)sync::read_record_response(text);
    }

    auto base = vault::parse_json_value(base_text);
    auto left = vault::parse_json_value(left_text);
    auto right = vault::parse_json_value(right_text);
    if (!base || !left || !right) {
        return 0;
    }
    const sync::MergedValue merged = sync::merge_json_values(*base, *left, *right, prefer_left);
    if (left->type() == vault::JsonValue::Type::Object &&
        right->type() == vault::JsonValue::Type::Object) {
        require(merged.value.type() == vault::JsonValue::Type::Object);
    }
    const sync::MergedValue same = sync::merge_json_values(*base, *left, *left, prefer_left);
    if (left->type() == vault::JsonValue::Type::Object) {
        require(!same.conflict);
    }
    return 0;
}
