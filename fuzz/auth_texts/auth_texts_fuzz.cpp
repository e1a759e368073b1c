// The authentication window's texts on arbitrary input. The strength meter takes any bytes and
// flags: the characters still missing stay within 0 to 10, an error needs a weakness and
// insisting, and an empty password shows no ring.

#include <cstdint>
#include <string_view>

#include "design/inputs/strength_meter_state.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "recovery_cases.h"

namespace {

using namespace vorlamen;

void check_meter(fuzz::FuzzInput& input) {
    const std::uint8_t flags = input.byte();
    const bool insist = (flags & 1) != 0;
    const bool empty_hint = (flags & 2) != 0;
    const bool strong_hint = (flags & 4) != 0;
    const std::string_view password = input.rest_text();
    const auth::texts::StrengthMeterState state =
        auth::texts::strength_meter_state(password, insist, empty_hint, strong_hint);
    fuzz::require(state.missing <= vault::strength_min_characters);
    fuzz::require(state.level <= 4);
    fuzz::require((state.level == 0) == password.empty());
    if (state.is_error) {
        fuzz::require(insist && state.level == 1 &&
                      state.message == auth::texts::MeterMessage::Advice);
    }
    if (state.level == 1) {
        fuzz::require(state.message == auth::texts::MeterMessage::Advice);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    check_meter(input);
    // The same bytes read as instants and as civil fields.
    fuzz::FuzzInput instants(data, size);
    fuzz::check_waiting_values(instants);
    fuzz::FuzzInput civil(data, size);
    fuzz::check_recovery_date_text(civil);
    return 0;
}
