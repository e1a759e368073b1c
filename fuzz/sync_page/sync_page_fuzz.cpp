// A page of the pull on arbitrary bytes: a page or a refusal, never a crash. A page read from
// an object without repeated keys reads the same from its array form, written from the object's
// values in field order.

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "array_form.h"
#include "fuzz_check.h"
#include "repeated_keys.h"
#include "sync/engine/sync_pull.h"

namespace {

using Json = nlohmann::ordered_json;

constexpr vorlamen::fuzz::ArrayField fields[] = {
    {"cursor", false}, {"more", false},   {"items", true},  {"removed", true},
    {"records", true}, {"changed", true}, {"people", true}, {"recovery", false},
    {"backup", false}, {"spaces", true},  {"groups", true}, {"everyone", true},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlamen;
    using fuzz::require;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto page = sync::read_sync_json(text);
    if (!page) {
        return 0;
    }
    const Json value = Json::parse(text, nullptr, false);
    if (value.is_discarded() || !value.is_object() || fuzz::has_repeated_key(text)) {
        return 0;
    }
    auto again = sync::read_sync_json(fuzz::array_form(value, fields));
    require(again.has_value());
    require(*again == *page);
    return 0;
}
