// The refusal of a push on arbitrary bytes: the first byte picks the status (409 or another), the
// rest is the body. A conflict comes only from a 409 whose body names one of the two conflicts;
// everything else is an error value, never a crash.

#include <cstdint>
#include <string_view>

#include "engine/push_conflict.h"
#include "fuzz_check.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlamen;
    using fuzz::require;
    if (size == 0) {
        return 0;
    }
    sync::RawAnswer answer;
    answer.status = (data[0] & 1) != 0 ? 409 : static_cast<std::uint16_t>(200 + data[0]);
    answer.over_cap = (data[0] & 2) != 0;
    answer.body = vault::SecretBytes(std::span<const std::uint8_t>(data + 1, size - 1));
    auto conflict = sync::detail::read_push_conflict(answer);
    if (conflict) {
        require(answer.status == 409 && !answer.over_cap);
        require(conflict->error == "item_exists" || conflict->error == "version_conflict");
    }
    return 0;
}
