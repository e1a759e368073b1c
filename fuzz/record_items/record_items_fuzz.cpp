// The record plaintext reader and the readers of its entries on arbitrary bytes: a map or a
// refusal, never a crash. A map that reads is written back, reads again as the same map and
// writes the same bytes; every entry reads as a pin and an invitation or is skipped.

#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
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
