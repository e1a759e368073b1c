/*
 * Checks the value behind a row of code boxes through its two edits, inserting digits and removing
 * the last one. An insert takes an optional range to replace, filters the text to ASCII digits and
 * cuts the result to the number of boxes. Both edits return whether the value changed, and a
 * change calls the reports in order: `changed` first, then `completed` when the boxes are full. An
 * edit that leaves the value as it was stays silent.
 */
#include "design/inputs/code_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorlamen::design {
namespace {

// A code state of six boxes that records its reports in order.
class CodeStateTest : public ::testing::Test {
  protected:
    // The reports are attached before a test body runs, so the fixture records its setup inserts
    // too; tests clear the list where those don't matter.
    CodeStateTest() {
        state_.set_reports({.changed = [this] { reports_.push_back("change"); },
                            .completed = [this] { reports_.push_back("complete"); }});
    }

    // Replaces the whole current value, as a paste over a full selection would.
    void paste(std::string_view text) {
        insert_code_digits(state_, std::pair<std::size_t, std::size_t>{0, state_.value().size()},
                           text);
    }

    CodeState state_{6};
    std::vector<std::string> reports_;
};

TEST(CodeStatePaste, KeepsTheAsciiDigitsUpToTheLength) {
    struct Case {
        std::string before;
        std::string paste;
        std::string after;
        std::vector<std::string> reports;
    };
    // Separators are dropped and surplus digits cut, so "12-34 56" fills six boxes and reports
    // both events. Pasting "abc" over "12" leaves no digits: the value is cleared with a change
    // report and no completion. An empty paste into an empty value changes nothing and reports
    // nothing.
    const std::vector<Case> cases = {
        {"", "12-34 56", "123456", {"change", "complete"}},
        {"", "1234567890", "123456", {"change", "complete"}},
        {"12", "abc", "", {"change"}},
        // Other scripts' digits (Arabic-Indic three, fullwidth three) are not ASCII digits.
        {"", "1\u0663\uff132", "12", {"change"}},
        {"", "", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.paste);
        CodeState state(6);
        // The starting value goes in before the reports are attached, so that only the paste under
        // test is recorded.
        insert_code_digits(state, std::nullopt, c.before);
        std::vector<std::string> reports;
        state.set_reports({.changed = [&] { reports.push_back("change"); },
                           .completed = [&] { reports.push_back("complete"); }});
        insert_code_digits(state, std::pair<std::size_t, std::size_t>{0, state.value().size()},
                           c.paste);
        EXPECT_EQ(state.value().view(), c.after);
        EXPECT_EQ(reports, c.reports);
    }
}

TEST_F(CodeStateTest, TheSamePasteAgainSendsNothing) {
    paste("1234567890");
    reports_.clear();
    // The digits are filtered and cut first and then compared: the result is "123456" again, so
    // even `completed` is not repeated.
    EXPECT_FALSE(
        insert_code_digits(state_, std::pair<std::size_t, std::size_t>{0, 6}, "1234567890"));
    EXPECT_TRUE(reports_.empty());
}

TEST_F(CodeStateTest, RangesAreClampedAndKeepTheTail) {
    // Without a range the digits go to the end of the value.
    insert_code_digits(state_, std::nullopt, "1234");
    // Replace "23" with "9": the tail "4" follows.
    insert_code_digits(state_, std::pair<std::size_t, std::size_t>{1, 3}, "9");
    EXPECT_EQ(state_.value().view(), "194");
    // An end past the value clamps; a start past the end clamps to it.
    insert_code_digits(state_, std::pair<std::size_t, std::size_t>{9, 99}, "5");
    EXPECT_EQ(state_.value().view(), "1945");
}

TEST_F(CodeStateTest, TypingAndBackspace) {
    // Characters arrive one at a time, as from a keyboard; the "x" is dropped without disturbing
    // the digits around it.
    for (const char c : std::string_view("12x3")) {
        insert_code_digits(state_, std::nullopt, std::string_view(&c, 1));
    }
    EXPECT_EQ(state_.value().view(), "123");
    reports_.clear();
    EXPECT_TRUE(remove_last_code_digit(state_));
    EXPECT_EQ(state_.value().view(), "12");
    EXPECT_EQ(reports_, std::vector<std::string>{"change"});
    // These two removals empty the value "12", so the next one has nothing to take and must return
    // false without a report.
    remove_last_code_digit(state_);
    remove_last_code_digit(state_);
    reports_.clear();
    EXPECT_FALSE(remove_last_code_digit(state_));
    EXPECT_TRUE(reports_.empty());
}

TEST(CodeStateLength, ZeroBoxesHoldNothing) {
    CodeState state(0);
    EXPECT_FALSE(insert_code_digits(state, std::nullopt, "123"));
    EXPECT_TRUE(state.value().empty());
}

TEST(CodeStateLength, AHugePasteStoresOnlyTheCode) {
    // The digits come after 1,048,576 letters, so the whole paste has to be read and not just its
    // first six characters.
    std::string paste(1 << 20, 'x');
    paste += "987654";
    CodeState state(6);
    EXPECT_TRUE(insert_code_digits(state, std::nullopt, paste));
    EXPECT_EQ(state.value().view(), "987654");
    // Bounds the storage too: the value must not keep a buffer sized for the paste.
    EXPECT_LE(state.value().capacity(), 64U);
}

}  // namespace
}  // namespace vorlamen::design
