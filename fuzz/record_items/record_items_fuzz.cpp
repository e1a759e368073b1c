// The record plaintext reader and the readers of its entries on arbitrary bytes: a map or a
// refusal, never a crash. A map that reads is written back, reads again as the same map and
// writes the same bytes; every entry reads as a pin and an invitation or is skipped. Where the text
// repeats no key, the map holds exactly what nlohmann's reading of its "items" object (or the one
// object of an array) says: each key's id with the value of its last spelling.

#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_account_json.h"
#include "fuzz_check.h"
#include "repeated_keys.h"
#include "sync/client/api_client.h"
#include "sync/engine/named_records.h"
#include "sync/records/record_items.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlamen::sync;
    using vorlamen::fuzz::require;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto items = parse_record_items(text);
    if (!items) {
        return 0;
    }
    if (auto value = parse_api_json(text); value && !vorlamen::fuzz::has_repeated_key(text)) {
        const nlohmann::ordered_json* object = nullptr;
        if (value->is_array()) {
            require(value->size() == 1);
            object = &(*value)[0];
        } else {
            require(value->is_object() && value->contains("items"));
            object = &(*value)["items"];
        }
        require(object->is_object());
        RecordItems expected;
        for (const auto& [key, member] : object->items()) {
            const auto id = vorlamen::fuzz::uuid_digits(key);
            require(id.has_value());
            expected.insert_or_assign(*id, member);
        }
        require(expected.size() == items->size());
        for (const auto& [id, member] : expected) {
            const auto found = items->find(id);
            require(found != items->end() && same_json_value(found->second, member));
        }
    }
    const std::string written(write_record_items(*items).view());
    auto again = parse_record_items(written);
    require(again.has_value() && same_record_items(*again, *items));
    require(std::string(write_record_items(*again).view()) == written);

    std::size_t entries = 0;
    auto next = items->cbegin();
    while (auto entry = read_backup_invitation_entry(*items, next)) {
        require(read_open(open_json(entry->open)) == entry->open);
        ++entries;
    }
    require(entries <= items->size());
    for (const auto& [id, value] : *items) {
        if (auto pin = read_pin(value)) {
            require(read_pin(pin_json(*pin)) == pin);
        }
        require(same_json_value(value, value));
    }
    return 0;
}
