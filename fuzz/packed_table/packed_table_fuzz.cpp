// The packed translation table reader on arbitrary bytes: pairs or a refusal, never a read past
// the buffer (the bytes sit in a buffer of exactly their size, so AddressSanitizer sees any);
// every pair borrows bytes inside the buffer, and writing the pairs again reads back the same.

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string_view>

#include "base/i18n/packed_table.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlamen;
    auto buffer = std::make_unique<char[]>(size);
    if (size > 0) {
        std::memcpy(buffer.get(), data, size);
    }
    const std::string_view bytes(buffer.get(), size);
    const auto table = i18n::load_packed_table(bytes);
    if (!table) {
        return 0;
    }
    fuzz::require(table->bytes_read <= size);
    const auto inside = [&](std::string_view part) {
        return part.empty() ||
               (part.data() >= bytes.data() && part.data() + part.size() <= bytes.data() + size);
    };
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const auto& [key, value] : table->entries) {
        fuzz::require(inside(key) && inside(value));
        pairs.emplace_back(key, value);
    }
    const std::string packed = i18n::write_packed_table(pairs);
    const auto again = i18n::load_packed_table(packed);
    fuzz::require(again.has_value() && again->bytes_read == packed.size());
    fuzz::require(
        std::map<std::string_view, std::string_view>(again->entries.begin(),
                                                     again->entries.end()) ==
        std::map<std::string_view, std::string_view>(table->entries.begin(), table->entries.end()));
    return 0;
}
