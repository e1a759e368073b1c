/*
 * Checks, table-driven, how a password becomes the state of the strength meter. The state names
 * its message by kind and text key and not by finished wording, so these cases don't depend on a
 * language.
 */
#include "design/inputs/strength_meter_state.h"

#include <gtest/gtest.h>

#include <string>

namespace vorlamen::auth::texts {
namespace {

// `name` labels the failure trace, where an empty password would show nothing.
struct MeterCase {
    const char* name;
    std::string password;
    bool insist;
    StrengthMeterState expected;
};

TEST(StrengthMeterState, FollowsTheEstimate) {
    // The expected values are, in order, the level, the kind of message, the advice key, the
    // characters still missing and the error flag. "abc" lacks 10 - 3 = 7, and nine two-byte
    // characters lack 1, as nine ASCII ones do. The flag needs both a weak password and `insist`;
    // an empty one stays at level 0 without an error.
    const MeterCase cases[] = {
        {"empty", "", false, {0, MeterMessage::EmptyHint, {}, 0, false}},
        {"empty insisting", "", true, {0, MeterMessage::EmptyHint, {}, 0, false}},
        {"three characters",
         "abc",
         false,
         {1, MeterMessage::Advice, "masterPassword.tooShort", 7, false}},
        {"three characters insisting",
         "abc",
         true,
         {1, MeterMessage::Advice, "masterPassword.tooShort", 7, true}},
        {"nine characters",
         "kq8zvm2rx",
         false,
         {1, MeterMessage::Advice, "masterPassword.tooShort", 1, false}},
        {"nine two-byte characters",
         "ççççççççç",
         false,
         {1, MeterMessage::Advice, "masterPassword.tooShort", 1, false}},
        {"common",
         "password12",
         false,
         {1, MeterMessage::Advice, "masterPassword.common", 0, false}},
        {"strong",
         "correct horse battery staple",
         true,
         {4, MeterMessage::StrongHint, {}, 0, false}},
    };
    for (const MeterCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(strength_meter_state(c.password, c.insist, true, true), c.expected);
    }
}

}  // namespace
}  // namespace vorlamen::auth::texts
