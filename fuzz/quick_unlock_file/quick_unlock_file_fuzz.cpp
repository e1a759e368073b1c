// The quick-unlock.json reader on arbitrary bytes: a record or none, never a crash. A record read
// is written back to the same record, and holds what a plain JSON parse of the text finds (by
// name in an object, by place in an array). A record made of the input's own texts, written,
// reads back whole.

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "fuzz_text.h"
#include "sync/account/quick_unlock.h"

namespace {

using namespace vorlamen;
using fuzz::require;

// What a plain parse says of one value: its text, or none when it is not a string.
std::optional<std::string> text_of(const nlohmann::json& value) {
    if (!value.is_string()) {
        return std::nullopt;
    }
    return value.get<std::string>();
}

void agrees_with_plain_parse(std::string_view text, const sync::Enrollment& record) {
    const auto plain = nlohmann::json::parse(text, nullptr, false);
    if (plain.is_discarded()) {
        return;
    }
    const auto at = [&](const char* key, std::size_t place) -> const nlohmann::json& {
        static const nlohmann::json none;
        if (plain.is_array()) {
            return place < plain.size() ? plain[place] : none;
        }
        return plain.is_object() && plain.contains(key) ? plain[key] : none;
    };
    require(plain.is_object() || plain.is_array());
    require(text_of(at("key", 0)) == record.key);
    require(text_of(at("sealedUnlockKey", 1)) == record.sealedUnlockKey);
    require(text_of(at("enrolled", 2)) == record.enrolled);
    const nlohmann::json& confirmed = at("passwordConfirmedAt", 3);
    if (confirmed.is_number_unsigned()) {
        require(confirmed.get<std::uint64_t>() == record.passwordConfirmedAt);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto record = sync::read_enrollment(text)) {
        require(sync::read_enrollment(sync::write_enrollment(*record)) == record);
        agrees_with_plain_parse(text, *record);
    }
    fuzz::FuzzInput input(data, size);
    sync::Enrollment made{std::string(input.sized_text()), std::string(input.sized_text()),
                          std::string(input.sized_text()), input.u64()};
    if (fuzz::valid_utf8(made.key) && fuzz::valid_utf8(made.sealedUnlockKey) &&
        fuzz::valid_utf8(made.enrolled)) {
        require(sync::read_enrollment(sync::write_enrollment(made)) == made);
    }
    return 0;
}
