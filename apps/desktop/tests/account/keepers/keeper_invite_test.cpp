/*
 * Checks the invite row's state machine and the e-mail check that goes with it. The table test
 * brings a fresh row to each state, fires each event and compares the answer with a map of allowed
 * moves, so a pair missing from the map must be refused and leave the row as it was. The e-mail
 * cases compare translated text, which is why each test sets the locale before it validates.
 */
#include "account/keepers/keeper_invite.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <utility>

#include "base/i18n/translate.h"

namespace vorlamen::onboarding {
namespace {

using State = KeeperInvite::State;
using Event = KeeperInvite::Event;

// Both lists are written by hand, and the table test covers just what they hold, so a new state or
// event has to be added here too. Five states by six events make 30 pairs, of which 8 are allowed
// and 22 refused.
constexpr State all_states[] = {State::Typing, State::Refused, State::Sending, State::Invited,
                                State::Shared};
constexpr Event all_events[] = {Event::refuse, Event::send, Event::invite,
                                Event::share,  Event::fail, Event::edit};

// A row brought to `state` through allowed moves.
KeeperInvite row_in(State state) {
    KeeperInvite row;
    const auto go = [&](Event event) { EXPECT_TRUE(row.handle(event).has_value()); };
    switch (state) {
        case State::Typing:
            break;
        case State::Refused:
            go(Event::refuse);
            break;
        case State::Sending:
            go(Event::send);
            break;
        case State::Invited:
            // Invited and Shared are reached from Sending, so send has to come first; the comma
            // operator keeps that order.
            go(Event::send), go(Event::invite);
            break;
        case State::Shared:
            go(Event::send), go(Event::share);
            break;
    }
    EXPECT_EQ(row.state(), state);
    return row;
}

TEST(KeeperInvite, EveryPairFollowsTheTable) {
    // Invited and Shared never appear as a starting state: both are final, and each event on them
    // is refused.
    const std::map<std::pair<State, Event>, State> allowed{
        {{State::Typing, Event::refuse}, State::Refused},
        {{State::Typing, Event::send}, State::Sending},
        {{State::Refused, Event::refuse}, State::Refused},
        {{State::Refused, Event::send}, State::Sending},
        {{State::Refused, Event::edit}, State::Typing},
        {{State::Sending, Event::invite}, State::Invited},
        {{State::Sending, Event::share}, State::Shared},
        {{State::Sending, Event::fail}, State::Refused},
    };
    for (const State state : all_states) {
        for (const Event event : all_events) {
            KeeperInvite row = row_in(state);
            // A row in Typing drops the text, so `before` is null there and the refused branch
            // compares null with null.
            row.set_text("before");
            const auto before = row.text();
            const auto result = row.handle(event);
            const auto at = allowed.find({state, event});
            SCOPED_TRACE(std::string(state_name(state)) + " " + std::string(event_name(event)));
            if (at == allowed.end()) {
                ASSERT_FALSE(result.has_value());
                EXPECT_EQ(result.error(),
                          (KeeperInviteRefused{state_name(state), event_name(event)}));
                EXPECT_EQ(row.state(), state);
                EXPECT_EQ(row.text(), before);  // the same shared text, untouched
            } else {
                ASSERT_TRUE(result.has_value());
                EXPECT_EQ(*result, at->second);
                EXPECT_EQ(row.state(), at->second);
                if (at->second == State::Typing) {
                    EXPECT_EQ(row.text(), nullptr);
                } else {
                    // The new state starts with its own empty text, even Refused after Refused.
                    ASSERT_NE(row.text(), nullptr);
                    EXPECT_EQ(*row.text(), "");
                }
            }
        }
    }
}

TEST(KeeperInvite, TextsAreSharedAndTypingHasNone) {
    KeeperInvite row;
    row.set_text("ignored");
    EXPECT_EQ(row.text(), nullptr);
    ASSERT_TRUE(row.handle(Event::send).has_value());
    row.set_text("ann@example.com");
    const KeeperInvite copy = row;
    // Compares addresses, not characters: copying a row copies the pointer to its text.
    EXPECT_EQ(copy.text().get(), row.text().get());
    EXPECT_EQ(*copy.text(), "ann@example.com");
    EXPECT_EQ(state_name(State::Sending), "Sending");
    EXPECT_EQ(event_name(Event::share), "share");
}

// One call of validate_keeper_email. An empty `message` means the address is accepted. `name`
// becomes part of the test's name, so it must be unique and hold just letters, digits and
// underscores.
struct EmailCase {
    const char* name;
    std::string entered;
    std::string own;
    std::optional<std::string> message;  // English
};

class ValidateKeeperEmailTest : public ::testing::TestWithParam<EmailCase> {};

TEST_P(ValidateKeeperEmailTest, GivesThePartsText) {
    i18n::set_current_locale("en");
    EXPECT_EQ(validate_keeper_email(GetParam().entered, GetParam().own), GetParam().message);
}

const std::string invalid = "Check the e-mail and try again.";
const std::string own = "That's your own e-mail. Pick someone else.";

// Some rows pin which rule wins. `only_white_space` trims to the same empty string as its own
// address, yet gets the invalid text; `not_utf8` equals the own address byte for byte and is still
// invalid. `two_dots` passes, so the check is looser than a full address grammar.
INSTANTIATE_TEST_SUITE_P(
    Cases, ValidateKeeperEmailTest,
    ::testing::Values(
        EmailCase{"someone_else", "ann@example.com", "owner@example.com", std::nullopt},
        EmailCase{"own_in_another_case", "OWNER@Example.COM", "owner@example.com", own},
        EmailCase{"own_trimmed_on_both_sides", "OWNER@Example.COM", " owner@example.com\t", own},
        // Full Unicode lower case, not only ASCII.
        EmailCase{"own_unicode_case", "ÉMILE@ÉCOLE.FR", "émile@école.fr", own},
        EmailCase{"no_dot", "a@b", "owner@example.com", invalid},
        EmailCase{"space_inside", "an n@example.com", "owner@example.com", invalid},
        // A paste's surrounding white space goes before either test.
        EmailCase{"pasted_own", "  OWNER@Example.COM \n", "owner@example.com", own},
        EmailCase{"pasted_other", "\u00a0ann@example.com ", "owner@example.com", std::nullopt},
        EmailCase{"only_white_space", " \t\n", "", invalid},
        EmailCase{"empty_own_never_matches", "ann@example.com", "", std::nullopt},
        EmailCase{"white_space_own_never_matches", "ann@example.com", "   ", std::nullopt},
        EmailCase{"not_utf8", "ann\xff@example.com", "ann\xff@example.com", invalid},
        EmailCase{"two_dots", "a@b..c", "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ValidateKeeperEmail, PortugueseTexts) {
    i18n::set_current_locale("pt-BR");
    EXPECT_EQ(validate_keeper_email("a@b", ""), "Confira o e-mail e tente de novo.");
    EXPECT_EQ(validate_keeper_email("a@b.c", "A@B.C"),
              "Esse é o seu próprio e-mail. Escolha outra pessoa.");
    // Puts English back, so later tests in this process don't inherit Portuguese.
    i18n::set_current_locale("en");
}

}  // namespace
}  // namespace vorlamen::onboarding
