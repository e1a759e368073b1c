// The zipped export reader on arbitrary bytes: items or exactly one of the three kinds the
// reader returns, never a crash; and every item it makes can be written as stored JSON.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz_check.h"
#include "platform/testing/fake_random.h"
#include "platform/testing/fixed_clock.h"
#include "vault/transfer/zipped_export.h"

using vorlamen::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlamen::vault;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    vorlamen::platform::testing::FixedClock clock(1'750'000'000'000);
    vorlamen::platform::testing::FixedRandom random({0x77});
    const auto result = read_zipped_export(bytes, clock, random);
    if (!result) {
        require(result.error() == ImportError::Invalid ||
                result.error() == ImportError::Unrecognized ||
                result.error() == ImportError::TooLarge);
        return 0;
    }
    require(result->format == ImportFormat::OnePassword);
    require(result->skipped_rows == 0 && result->unsupported_passkeys == 0);
    for (const Item& item : result->items) {
        require(item.to_json().has_value());
    }
    return 0;
}
