/*
 * Checks how page numbers and two flags become the list of onboarding steps, and how the window
 * moves through that list. The functions for the next step, the position and the last step take
 * the finished list as an argument, so the same step can have another number, or none, in another
 * list.
 */
#include "onboarding/core/steps.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace vorlamen::onboarding {
namespace {

using S = OnboardingStep;

// One row of the table. The three values after name go into the call in this order; name becomes
// the test's suffix, so it must be unique and made of letters, digits or underscores.
struct ListCase {
    const char* name;
    std::vector<std::uint8_t> start;
    bool import_opener;
    bool shortcuts;
    std::vector<OnboardingStep> steps;
};

class StepListTest : public ::testing::TestWithParam<ListCase> {};

TEST_P(StepListTest, BuildsTheSteps) {
    const ListCase& c = GetParam();
    EXPECT_EQ(onboarding_step_list({c.start, c.import_opener, c.shortcuts}), c.steps);
}

// The page numbers this window has steps for. The cases that leave out 1 or 5 show that these
// stand for Import and Shortcut.
const std::vector<std::uint8_t> all_numbers{1, 2, 5, 6, 7};

// Import and Shortcut need both their number and their flag, the other steps just their number. In
// "other_numbers" 1 and 5 are missing, so the true flags add nothing, and 7, 2, 2, 6 comes out as
// three steps in the fixed order.
INSTANTIATE_TEST_SUITE_P(
    Cases, StepListTest,
    ::testing::Values(
        ListCase{"everything",
                 all_numbers,
                 true,
                 true,
                 {S::Import, S::Extension, S::Shortcut, S::AccountKey, S::RecoveryCode}},
        ListCase{"no_import_opener",
                 all_numbers,
                 false,
                 true,
                 {S::Extension, S::Shortcut, S::AccountKey, S::RecoveryCode}},
        ListCase{"no_shortcuts",
                 all_numbers,
                 false,
                 false,
                 {S::Extension, S::AccountKey, S::RecoveryCode}},
        // The start has no shortcut step when it knew shortcuts are not offered.
        ListCase{"start_without_shortcut",
                 {1, 2, 6, 7},
                 true,
                 true,
                 {S::Import, S::Extension, S::AccountKey, S::RecoveryCode}},
        // Numbers of pages this window does not have, repeats and disorder change nothing.
        ListCase{"other_numbers",
                 {7, 3, 4, 0, 8, 255, 2, 2, 6},
                 true,
                 true,
                 {S::Extension, S::AccountKey, S::RecoveryCode}},
        ListCase{"empty_start", {}, true, true, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StepFlow, WalksTheListThenEnds) {
    const std::vector<OnboardingStep> steps{S::Extension, S::Shortcut, S::AccountKey,
                                            S::RecoveryCode};
    // Welcome is not in the list either, yet it leads to the first step, whereas an absent Import
    // leads nowhere.
    EXPECT_EQ(step_after(steps, S::Welcome), S::Extension);
    EXPECT_EQ(step_after(steps, S::Extension), S::Shortcut);
    EXPECT_EQ(step_after(steps, S::AccountKey), S::RecoveryCode);
    EXPECT_EQ(step_after(steps, S::RecoveryCode), std::nullopt);
    EXPECT_EQ(step_after(steps, S::Import), std::nullopt);  // not in the list
    EXPECT_EQ(step_after({}, S::Welcome), std::nullopt);
}

TEST(StepFlow, CountsAndLastStep) {
    const std::vector<OnboardingStep> five{S::Import, S::Extension, S::Shortcut, S::AccountKey,
                                           S::RecoveryCode};
    EXPECT_EQ(step_position(five, S::Import), (StepPosition{1, 5}));
    EXPECT_EQ(step_position(five, S::Shortcut), (StepPosition{3, 5}));
    EXPECT_EQ(step_position(five, S::Welcome), std::nullopt);
    const std::vector<OnboardingStep> three{S::Extension, S::AccountKey, S::RecoveryCode};
    // Positions count from 1 within the given list: Extension is 2 of 5 in the full list but 1 of
    // 3 here.
    EXPECT_EQ(step_position(three, S::Extension), (StepPosition{1, 3}));
    EXPECT_EQ(step_position(three, S::Shortcut), std::nullopt);
    EXPECT_TRUE(is_last_step(three, S::RecoveryCode));
    EXPECT_FALSE(is_last_step(three, S::AccountKey));
    // An empty list has no last step, so the answer is false for Welcome too.
    EXPECT_FALSE(is_last_step({}, S::Welcome));
}

}  // namespace
}  // namespace vorlamen::onboarding
