/*
 * Each check draws its arguments from the input in a fixed order, calls the code under test and
 * holds the result to rules worked out here. The checks share no state, but each uses up the input
 * it is given, so both start from the first byte only when each gets its own reader.
 */
#pragma once

// The recovery wait's cases of the auth texts target: the waiting values over any three
// instants, and the date text over any civil fields.

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "account/joining/recovery_dates.h"
#include "auth/texts/waiting_values.h"
#include "fuzz_check.h"
#include "fuzz_input.h"

namespace vorlamen::fuzz {

inline void check_waiting_values(FuzzInput& input) {
    const auto now = static_cast<std::int64_t>(input.u64());
    const account::joining::StoredRecovery recovery{"", static_cast<std::int64_t>(input.u64()),
                                                    static_cast<std::int64_t>(input.u64())};
    const auth::WaitingValues values = auth::waiting_values(now, recovery);
    require(std::isfinite(values.progress) && values.progress >= 0.0F && values.progress <= 1.0F);
    // A wait that ends at or before its start has no length to divide by, so it counts as complete
    // whatever the present instant.
    if (recovery.available_at <= recovery.started_at) {
        require(values.progress == 1.0F);
    }
    // The rule wherever (left + 59,999) does not overflow.
    std::int64_t left = 0;
    if (!__builtin_sub_overflow(recovery.available_at, now, &left)) {
        if (left < 1) {
            require(values.minutes_left == 0);
        } else if (left <= std::numeric_limits<std::int64_t>::max() - 59'999) {
            // Minutes round up: 1 ms left gives 1, 60,000 gives 1 and 60,001 gives 2.
            require(values.minutes_left == static_cast<std::uint64_t>((left + 59'999) / 60'000));
        }
    }
    require(values.hours * 60 + values.minutes == values.minutes_left);
    (void)auth::time_left_text(values, (input.byte() & 1) != 0);
}

inline void check_recovery_date_text(FuzzInput& input) {
    const auto year = [&input] { return static_cast<std::int32_t>(input.u64()); };
    // Braced initialisers evaluate left to right, so the fields take their bytes in the order
    // written.
    const auth::CivilDate today{year(), input.byte(), input.byte()};
    const auth::CivilDateTime moment{
        {year(), input.byte(), input.byte()}, input.byte(), input.byte()};
    const bool english = (input.byte() & 1) != 0;
    const std::string text = auth::recovery_date_text(today, moment, english);
    // Only the moment decides: an invalid today must still give a text.
    require(text.empty() == !auth::is_valid(moment));
    std::string_view rest = text;
    // The "ã" of "amanhã" is not ASCII, so one leading day word comes off before the byte check.
    for (const std::string_view word : {"today, ", "tomorrow, ", "hoje, ", "amanhã, "}) {
        if (rest.starts_with(word)) {
            rest.remove_prefix(word.size());
            break;
        }
    }
    for (const char c : rest) {
        require(static_cast<unsigned char>(c) < 0x80);
    }
    const auth::CivilDateTime civil = auth::civil_from_unix_ms(
        static_cast<std::int64_t>(input.u64()), static_cast<std::int32_t>(input.u64()));
    require(auth::is_valid(civil));
}

}  // namespace vorlamen::fuzz
