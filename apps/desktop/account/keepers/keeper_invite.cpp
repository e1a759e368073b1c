/*
 * Drives one invitation row as a small state machine and checks the address typed into it.
 * `handle` looks up the current state and the event in a fixed table and gives the new state a
 * fresh, empty text, which the caller then fills through `set_text`. The event therefore has to
 * come first and its text second. The name functions supply the two strings of a refusal.
 */
#include "account/keepers/keeper_invite.h"

#include <array>
#include <utility>

#include "account/joining/email.h"
#include "base/i18n/translate.h"
#include "vault/base/unicode.h"

namespace vorlamen::onboarding {

namespace {

using State = KeeperInvite::State;
using Event = KeeperInvite::Event;

struct Transition {
    State from;
    Event event;
    State to;
};

// `Invited` and `Shared` stand in no `from` column, so both are final. `Sending` has no `send`
// row, so a second send is refused while one is running.
constexpr std::array transitions{
    Transition{State::Typing, Event::refuse, State::Refused},
    Transition{State::Typing, Event::send, State::Sending},
    Transition{State::Refused, Event::refuse, State::Refused},
    Transition{State::Refused, Event::send, State::Sending},
    Transition{State::Refused, Event::edit, State::Typing},
    Transition{State::Sending, Event::invite, State::Invited},
    Transition{State::Sending, Event::share, State::Shared},
    Transition{State::Sending, Event::fail, State::Refused},
};

}  // namespace

std::expected<State, KeeperInviteRefused> KeeperInvite::handle(Event event) {
    for (const Transition& transition : transitions) {
        if (transition.from == state_ && transition.event == event) {
            state_ = transition.to;
            // The text is replaced even from `Refused` to `Refused`, so an old message never
            // outlives its event. `Sending` to `Invited` also empties it: the e-mail must be set
            // again.
            text_ = state_ == State::Typing ? nullptr : std::make_shared<const std::string>();
            return state_;
        }
    }
    // The names are string literals, so the views in the refusal stay valid after the row is gone.
    return std::unexpected(KeeperInviteRefused{state_name(state_), event_name(event)});
}

void KeeperInvite::set_text(std::string text) {
    if (state_ != State::Typing) {
        // A new string takes the old one's place instead of being written into, so copies of the
        // row made earlier keep their text.
        text_ = std::make_shared<const std::string>(std::move(text));
    }
}

std::string_view state_name(KeeperInvite::State state) noexcept {
    switch (state) {
        case State::Typing:
            return "Typing";
        case State::Refused:
            return "Refused";
        case State::Sending:
            return "Sending";
        case State::Invited:
            return "Invited";
        case State::Shared:
            return "Shared";
    }
    // Reached only by a value outside the enumerators, such as one from a cast.
    return "Typing";
}

std::string_view event_name(KeeperInvite::Event event) noexcept {
    switch (event) {
        case Event::refuse:
            return "refuse";
        case Event::send:
            return "send";
        case Event::invite:
            return "invite";
        case Event::share:
            return "share";
        case Event::fail:
            return "fail";
        case Event::edit:
            return "edit";
    }
    return "edit";
}

std::optional<std::string> validate_keeper_email(std::string_view entered,
                                                 std::string_view own_email) {
    // A pasted address often carries spaces or a line feed around it.
    const std::string_view address = vault::trim(entered);
    if (!account::joining::looks_like_email(address)) {
        return i18n::translate("backup.invalidEmail");
    }
    const std::string_view own = vault::trim(own_email);
    if (!own.empty() && vault::to_lower_case(address).view() == vault::to_lower_case(own).view()) {
        return i18n::translate("backup.ownEmail");
    }
    return std::nullopt;
}

}  // namespace vorlamen::onboarding
