// The resync's manifest, one manifest item and the records list on arbitrary bytes: a record or
// a refusal, never a crash. A manifest read from an object without repeated keys reads the same
// from its array form, written from the object's values in field order.

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "array_form.h"
#include "fuzz_check.h"
#include "repeated_keys.h"
#include "sync/engine/full_resync.h"

namespace {

using Json = nlohmann::ordered_json;

constexpr vorlamen::fuzz::ArrayField fields[] = {
    {"cursor", false}, {"items", true},  {"records", true}, {"recovery", false},
    {"backup", false}, {"spaces", true}, {"groups", true},  {"everyone", true},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlamen;
    using fuzz::require;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)sync::read_manifest_item_json(text);
    (void)sync::read_records_json(text);
    auto manifest = sync::read_manifest_json(text);
    if (!manifest) {
        return 0;
    }
    const Json value = Json::parse(text, nullptr, false);
    if (value.is_discarded() || !value.is_object() || fuzz::has_repeated_key(text)) {
        return 0;
    }
    auto again = sync::read_manifest_json(fuzz::array_form(value, fields));
    require(again.has_value());
    require(*again == *manifest);
    return 0;
}
