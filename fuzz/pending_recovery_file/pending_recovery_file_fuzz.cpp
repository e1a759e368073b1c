// recovery.json on arbitrary bytes: the reader gives a record or nothing, never a crash, and a
// record that reads is written back to bytes that read as the same record. A record made of the
// input's bytes (a UTF-8 e-mail and two instants anywhere in the years 0000 to 9999, their ends
// included) is written and reads back whole.

#include <cstdint>
#include <string>
#include <string_view>

#include "account/joining/pending_recovery.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "fuzz_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace joining = vorlamen::account::joining;
    using vorlamen::fuzz::require;
    {
        vorlamen::fuzz::FuzzInput input(data, size);
        const auto instant = [&] {
            constexpr auto span = static_cast<std::uint64_t>(joining::latest_recovery_instant -
                                                             joining::earliest_recovery_instant) +
                                  1;
            return joining::earliest_recovery_instant +
                   static_cast<std::int64_t>(input.u64() % span);
        };
        const std::int64_t started = instant();
        const std::int64_t available = instant();
        const joining::StoredRecovery made{std::string(input.sized_text()), started, available};
        if (vorlamen::fuzz::valid_utf8(made.email)) {
            const auto text = joining::recovery_file_text(made);
            require(text.has_value() && joining::parse_recovery_file(*text) == made);
        }
    }
    const auto read =
        joining::parse_recovery_file(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!read) {
        return 0;
    }
    const auto written = joining::recovery_file_text(*read);
    require(written.has_value());
    const auto again = joining::parse_recovery_file(*written);
    require(again.has_value() && *again == *read);
    require(joining::recovery_file_text(*again) == written);
    return 0;
}
