// The keeper rows on arbitrary input: the e-mail check refuses exactly what `looks_like_email`
// refuses once trimmed, and only with the two texts; the own address matches only when it is
// not empty. Any run of events keeps a row in its five states, with a text exactly outside
// `Typing`, and `Invited` and `Shared` never change again.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "account/joining/email.h"
#include "account/keepers/keeper_invite.h"
#include "base/i18n/translate.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "vault/base/unicode.h"

namespace {

using namespace vorlamen;
using onboarding::KeeperInvite;

void check_email(std::string_view entered, std::string_view own) {
    const std::optional<std::string> message = onboarding::validate_keeper_email(entered, own);
    if (!account::joining::looks_like_email(vault::trim(entered))) {
        fuzz::require(message == i18n::translate("backup.invalidEmail"));
        return;
    }
    fuzz::require(!message || *message == i18n::translate("backup.ownEmail"));
    if (vault::trim(own).empty()) {
        fuzz::require(!message);
    }
}

void check_events(fuzz::FuzzInput& input) {
    KeeperInvite row;
    while (!input.empty()) {
        const KeeperInvite::State before = row.state();
        const auto event = static_cast<KeeperInvite::Event>(input.byte() % 6);
        const auto moved = row.handle(event);
        const KeeperInvite::State after = row.state();
        fuzz::require(static_cast<std::uint8_t>(after) <= 4);
        if (!moved) {
            fuzz::require(after == before);
            fuzz::require(moved.error().state == onboarding::state_name(before));
            fuzz::require(moved.error().event == onboarding::event_name(event));
        } else {
            fuzz::require(*moved == after);
            fuzz::require(before != KeeperInvite::State::Invited &&
                          before != KeeperInvite::State::Shared);
            fuzz::require((row.text() == nullptr) == (after == KeeperInvite::State::Typing));
            row.set_text("text");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    const std::string_view entered = input.sized_text();
    const std::string_view own = input.sized_text();
    check_email(entered, own);
    check_email(entered, entered);
    check_events(input);
    return 0;
}
