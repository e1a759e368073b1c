#include "onboarding/onboarding.h"

#include <gtest/gtest.h>

namespace vorlamen::onboarding {
namespace {

TEST(Onboarding, StartsOnWelcome) {
    const Onboarding state;
    EXPECT_EQ(state.step, OnboardingStep::Welcome);
}

}  // namespace
}  // namespace vorlamen::onboarding
