/*
 * Checks the logic under the lock screen without opening a window: password state transitions, the
 * dimming curve of a running check, the bullets that stand in for a password, and the width that
 * balances a paragraph. Transitions and bullets are tables walked under SCOPED_TRACE, so a failure
 * names its row. The width search gets its line counts from a function the test passes in, which
 * keeps fonts out of the result and lets the test count the measurements.
 */
#include "locked/locked_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace vorlamen::locked {
namespace {

using Kind = PasswordState::Kind;

TEST(PasswordStateMachine, TakesOnlyItsTransitions) {
    struct Row {
        Kind from;
        PasswordEvent event;
        std::optional<Kind> to;  // none: refused
    };
    // The loop checks just the pairs listed here, so a new state or event needs its own rows,
    // refusals included.
    const std::vector<Row> rows = {
        {Kind::Typing, PasswordEvent::Submit, Kind::Checking},
        {Kind::Typing, PasswordEvent::Accept, std::nullopt},
        {Kind::Typing, PasswordEvent::Refuse, std::nullopt},
        {Kind::Typing, PasswordEvent::Fail, std::nullopt},
        {Kind::Typing, PasswordEvent::Edit, std::nullopt},
        {Kind::Typing, PasswordEvent::ForgetFailure, std::nullopt},
        {Kind::Checking, PasswordEvent::Submit, std::nullopt},
        {Kind::Checking, PasswordEvent::Accept, Kind::Typing},
        {Kind::Checking, PasswordEvent::Refuse, Kind::Wrong},
        {Kind::Checking, PasswordEvent::Fail, Kind::Failed},
        {Kind::Checking, PasswordEvent::Edit, std::nullopt},
        {Kind::Checking, PasswordEvent::ForgetFailure, std::nullopt},
        {Kind::Wrong, PasswordEvent::Submit, Kind::Checking},
        {Kind::Wrong, PasswordEvent::Edit, Kind::Typing},
        {Kind::Wrong, PasswordEvent::Accept, std::nullopt},
        {Kind::Wrong, PasswordEvent::ForgetFailure, std::nullopt},
        {Kind::Failed, PasswordEvent::Submit, Kind::Checking},
        {Kind::Failed, PasswordEvent::Edit, Kind::Typing},
        {Kind::Failed, PasswordEvent::ForgetFailure, Kind::Typing},
        {Kind::Failed, PasswordEvent::Refuse, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(password_state_name(row.from)) + " " +
                     std::string(password_event_name(row.event)));
        PasswordState state{row.from, std::nullopt};
        // Failed is given a message so that the later check that it is dropped, or kept on a
        // refusal, has something to act on.
        if (row.from == Kind::Failed) {
            state.message = "Something went wrong. Try again.";
        }
        // apply changes the state in place, so a copy is needed to show that a refused event
        // leaves both kind and message as they were.
        const PasswordState before = state;
        auto applied = apply(state, row.event);
        if (row.to) {
            // A failed ASSERT leaves the whole test, so the rows after the first wrong result are
            // not run.
            ASSERT_TRUE(applied.has_value());
            EXPECT_EQ(state.kind, *row.to);
            EXPECT_FALSE(state.message.has_value()) << "leaving Failed drops its message";
        } else {
            ASSERT_FALSE(applied.has_value());
            EXPECT_EQ(state, before);
            EXPECT_EQ(applied.error().state, password_state_name(row.from));
            EXPECT_EQ(applied.error().event, password_event_name(row.event));
        }
    }
}

TEST(PasswordStateMachine, RefusalNamesStateAndEvent) {
    PasswordState state;
    auto accepted = apply(state, PasswordEvent::Accept);
    ASSERT_FALSE(accepted.has_value());
    EXPECT_EQ(accepted.error().text(), "Typing does not take accept");
    auto forgot = apply(state, PasswordEvent::ForgetFailure);
    ASSERT_FALSE(forgot.has_value());
    EXPECT_EQ(forgot.error().event, "forget_failure");
}

TEST(CheckingOpacity, FullThroughHalfThenEasesToHalf) {
    struct Row {
        double t;
        double opacity;
    };
    // 150 ms of 300 is t = 0.5; from 300 ms on the field rests at 0.5.
    for (const Row& row : {Row{0, 1}, Row{0.25, 1}, Row{0.5, 1}, Row{1, 0.5}, Row{2, 0.5},
                           Row{0.75, 1 - 0.5 * (1 - std::pow(0.5, 5))}}) {
        // The row at 0.75 lies halfway through the easing half: 0.5 to the fifth is 0.03125, so
        // the opacity is 1 - 0.5 * 0.96875 = 0.515625.
        SCOPED_TRACE(row.t);
        EXPECT_NEAR(checking_opacity(row.t), row.opacity, 1e-12);
    }
    // Dimming has to start right after the half, which the exact rows at 0.5 and 0.75 would not
    // show.
    EXPECT_LT(checking_opacity(0.51), 1.0);
}

TEST(Bullets, CountScalarValuesNotBytesOrUnits) {
    struct Row {
        const char* name;
        std::u16string text;
        std::size_t count;
    };
    // A valid surrogate pair counts once, so the key between a and b makes three scalars from four
    // UTF-16 units. A surrogate without its partner still counts as one, so broken text keeps a
    // bullet for each unit.
    const std::vector<Row> rows = {
        {"empty", u"", 0},
        {"two non-ASCII in eight", u"pässwörd", 8},
        {"pair of surrogates", u"a\U0001F511b", 3},
        {"lone high surrogate", std::u16string{u'a', char16_t(0xD800), u'b'}, 3},
        {"lone low surrogate at the end", std::u16string{u'a', char16_t(0xDC00)}, 2},
        {"high then high", std::u16string{char16_t(0xD800), char16_t(0xD801)}, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(scalar_count(row.text), row.count);
        std::string expected;
        for (std::size_t i = 0; i < row.count; ++i) {
            // These three bytes are the bullet U+2022 in UTF-8, so eight scalars give a string of
            // 24 bytes.
            expected += "\xE2\x80\xA2";
        }
        EXPECT_EQ(bullets_for(row.text), expected);
    }
}

TEST(BalancedWidth, NarrowsToTheLastWidthWithTheSameLines) {
    // A stand-in text of 700 px of words that wraps like a ruler: lines = ceil(700 / width).
    int calls = 0;
    auto measure = [&calls](double width) -> std::optional<int> {
        ++calls;
        return static_cast<int>(std::ceil(700.0 / width));
    };
    // At 430 the ruler gives ceil(1.63) = 2 lines. 350 is the narrowest width that keeps two, as
    // 700 / 349 is just over 2 and rounds up to 3.
    const int width = balanced_width(430, measure);
    EXPECT_EQ(measure(width), 2);
    EXPECT_EQ(measure(width - 1), 3);
    // The two measurements made by the checks above are taken off. Nine halvings cover 430 widths,
    // as 2 to the ninth is 512, and the first count at full width makes ten.
    EXPECT_LE(calls - 2, 10) << "the search ends within 10 measurements";

    // One line cannot be balanced, so the full width comes back after a single measurement. A
    // measurement that yields nothing also falls back to the full width.
    int one_line_calls = 0;
    EXPECT_EQ(balanced_width(430,
                             [&](double) -> std::optional<int> {
                                 ++one_line_calls;
                                 return 1;
                             }),
              430);
    EXPECT_EQ(one_line_calls, 1);
    EXPECT_EQ(balanced_width(430, [](double) -> std::optional<int> { return std::nullopt; }), 430)
        << "shaping failed";
}

}  // namespace
}  // namespace vorlamen::locked
