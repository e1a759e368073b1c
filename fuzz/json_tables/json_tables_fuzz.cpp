// The translation tables' reader on arbitrary bytes: pairs or one defined error, never a crash.
// A table that reads names each key once, and every value reads back from its own JSON text.

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/i18n/json_tables.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlamen;
    using fuzz::require;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto table = i18n::read_json_tables(text);
    if (!table) {
        (void)i18n::describe(table.error());
        return 0;
    }
    std::set<std::string_view> keys;
    for (const auto& [key, value] : *table) {
        require(keys.insert(key).second);
    }
    // Written back as one object, the pairs read again unchanged.
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const auto& [key, value] : *table) {
        object[key] = value;
    }
    auto again = i18n::read_json_tables(object.dump());
    require(again.has_value() && *again == *table);
    return 0;
}
