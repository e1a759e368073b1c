// The item, access-list and history readers on arbitrary bytes: a record or a refusal, never a
// crash. A record read from the text is also read, equal, from the text's generic value; the value
// may read where the text does not only when the text repeats a key.

#include <cstdint>
#include <string_view>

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
    auto read = from_text(text);
    if (read) {
        require(value.has_value());
        auto again = from_value(*value);
        require(again && *again == *read);
    } else if (value && from_value(*value)) {
        require(repeated);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlamen::sync;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::optional<nlohmann::ordered_json> value;
    if (auto parsed = parse_api_json(text)) {
        value = std::move(*parsed);
    }
    const bool repeated = vorlamen::fuzz::has_repeated_key(text);

    agree(
        text, value, repeated, [](std::string_view t) { return read_item_json(t); },
        [](const nlohmann::ordered_json& v) { return read_item_json_value(v); });
    agree(
        text, value, repeated, [](std::string_view t) { return read_access_list_json(t); },
        [](const nlohmann::ordered_json& v) { return read_access_list_json_value(v); });
    if (auto list = read_item_json_list(text)) {
        require(value && value->is_array() && value->size() == list->size());
    }
    if (auto response = read_item_response(text)) {
        require(value.has_value());
    }
    if (auto versions = read_versions_json(text)) {
        for (const VersionJson& version : versions->versions) {
            require(!version.owner || !version.owner->deleted);
        }
    }
    if (value) {
        if (auto conflict = read_conflict_json_value(*value)) {
            require(value->is_object() || value->size() == 3);
        }
    }
    return 0;
}
